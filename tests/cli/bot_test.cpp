/*
 * Checks the bot's console text at three levels: single events, sessions run inside the test, and
 * the built program as a child process. Event tests call the text function directly, with a
 * counter that holds the last chunk total printed. The session helpers start a scripted Python
 * server, connect to the port it reports, collect output until the session ends and then wait for
 * the server. Most of them also read the server's record, so a test can see both what was shown
 * and what the server received. Tests that need Python are skipped on Windows.
 */
#include "cli/bot.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cli/cli.h"
#include "net/command_tree.h"
#include "net/scoreboard.h"
#include "support/scripted_peer.h"
#include "net/session_stages.h"
#include "support/platform_skip.h"
#include "support/test_paths.h"

namespace {

// Uses a new counter for each event, so the chunk throttle never carries over from one case to the
// next.
std::string text_of(SessionEvent event) {
    uint32_t last = 0;
    return bot_event_text(last, event);
}

}  // namespace

TEST(BotPrinter, SessionLines) {
    using E = SessionEvent;
    struct Case {
        SessionEvent event;
        std::string expected;
    };
    std::vector<Case> cases;
    cases.push_back({E::LoggedIn{Uuid{1, 2}, "tester"}, "Ingelogd als tester\n"});
    cases.push_back({E::ConfigurationDone{7}, "Configuratie klaar (7 registers ontvangen)\n"});
    cases.push_back({E::JoinedWorld{"minecraft:overworld", true, 1}, "In de wereld: minecraft:overworld, creative\n"});
    // A mode number without a name, such as 7, is shown as "onbekend".
    cases.push_back({E::JoinedWorld{"minecraft:the_end", true, 7}, "In de wereld: minecraft:the_end, onbekend\n"});
    // A missing dimension and a false flag each get their own words; the mode number 2 is then
    // ignored.
    cases.push_back({E::JoinedWorld{std::nullopt, false, 2}, "In de wereld: onbekende dimensie, onbekende spelmodus\n"});
    // Positions get one decimal, rounded from the stored binary value: 8.25 is an exact tie and
    // goes to the even 8.2, but -0.05 is stored a little further from zero and becomes -0.1.
    cases.push_back({E::PlayerPosition{8.25, 64.0, -0.05, 0, 0}, "Positie: 8.2 / 64.0 / -0.1\n"});
    // Health is rounded to a whole number with ties to even, so 19.5 gives 20 and the 0.5 in the
    // next case gives 0. The third value does not appear in the text.
    cases.push_back({E::Health{19.5f, 20, 5}, "Levens: 20 / 20, eten: 20 / 20\n"});
    cases.push_back({E::Health{0.5f, 3, 0}, "Levens: 0 / 20, eten: 3 / 20\n"});
    // Two decimals and an exact tie again: 0.125 becomes 0.12, not 0.13.
    cases.push_back({E::RainLevel{0.125f}, "Regen: 0.12\n"});
    // A formatting code is the section sign plus one letter, and both disappear. The literal is
    // cut in two because a hex escape would swallow the "a"; the "l" in the next case is no hex
    // digit and needs no cut.
    cases.push_back({E::Chat{"\xC2\xA7" "aHallo\xC2\xA7r wereld"}, "[chat] Hallo wereld\n"});
    cases.push_back({E::Title{"\xC2\xA7lGroot"}, "[titel] Groot\n"});
    cases.push_back({E::Notice{"Je bent doodgegaan en spawnt opnieuw"}, "Je bent doodgegaan en spawnt opnieuw\n"});
    // Both texts are quoted with escapes, so the footer's line break shows as two characters and
    // the output stays on one line.
    cases.push_back({E::TabList{"a\"b", "\n"}, "Spelerslijst: \"a\\\"b\" / \"\\n\"\n"});
    // Events without a line of their own give an empty text; the handler still has to accept them.
    cases.push_back({E::GameMode{1}, ""});
    cases.push_back({E::ChunkData{{1, 2}}, ""});
    // The event is moved out of its case, which is fine because each case is used once and the
    // expected text is a separate field.
    for (Case& c : cases) EXPECT_EQ(text_of(std::move(c.event)), c.expected);
}

namespace {

// A default-made format stands for the blank one and prints as "Blank" in the score case below.
ScoreNumberFormat blank_format() { return ScoreNumberFormat{}; }

// Builds a fixed word of a command tree. The children are positions in the tree's node list, so
// the order in which a test pushes its nodes decides what these numbers point to.
CommandNode literal(std::string name, std::vector<size_t> children, bool executable = false) {
    CommandNode node;
    node.children = std::move(children);
    node.executable = executable;
    node.kind.value = CommandNodeKind::Literal{std::move(name)};
    return node;
}

// Builds a node that takes a value, read by the named parser. As with the literal nodes, the
// children are positions in the tree's list and have to match the order of pushing.
CommandNode argument(std::string name, std::string parser, std::vector<size_t> children, bool executable = false) {
    CommandNode node;
    node.children = std::move(children);
    node.executable = executable;
    node.kind.value = CommandNodeKind::Argument{std::move(name), std::move(parser), 0};
    return node;
}

}  // namespace

TEST(BotPrinter, PlayRowLines) {
    using E = SessionEvent;
    struct Case {
        SessionEvent event;
        std::string expected;
    };
    ItemStack stone = item_stack_of(812, 64);
    std::vector<Case> cases;
    // The range is printed as start and end, not as start and length: start 1 with length 2 gives
    // 1..3. Quotes inside a suggestion are escaped.
    cases.push_back({E::CommandSuggestions{CommandSuggestions{1, 1, 2, {"tp", "te\"st"}}},
                     "Suggesties 1 (1..3): [\"tp\", \"te\\\"st\"]\n"});
    // A negative id and an empty list are printed as they come.
    cases.push_back({E::CommandSuggestions{CommandSuggestions{-4, 0, 0, {}}}, "Suggesties -4 (0..0): []\n"});
    // An empty stack counts as a slot but not as a filled one, hence 3 slots with 2 filled. The
    // last stack is the one in the hand and prints as None when empty.
    cases.push_back({E::ContainerContent{0, 3, {stone, ItemStack{}, stone}, ItemStack{}},
                     "Inhoud venster 0 (staat 3): 3 vakjes, 2 gevuld, hand None\n"});
    // The slot number is signed and printed unchanged; a stack shows as its item number and count.
    cases.push_back({E::ContainerSlot{2, 9, -1, stone}, "Vakje -1 van venster 2 (staat 9): Some((812, 64))\n"});
    cases.push_back({E::CursorItem{ItemStack{}}, "In de hand: None\n"});
    cases.push_back({E::InventorySlot{36, stone}, ""});
    // None says that the "planks" tag is absent. The next case has the tag with no items in it and
    // prints Some(0), so the two must not be merged.
    cases.push_back({E::ItemTags{ItemTags{{"logs", {1, 2}}}}, "Item-tags: 1 (planks: None)\n"});
    cases.push_back({E::ItemTags{ItemTags{{"planks", {}}}}, "Item-tags: 1 (planks: Some(0))\n"});
    cases.push_back({E::RecipesAdded{RecipeAdditions{{}, true}}, "Recepten: 0 erbij (vervangen: true), eerste: None\n"});
    // Volume and pitch under a plain {}: shortest digits, never an exponent.
    cases.push_back({E::Sound{SoundAtPosition{"a.b", 0.05, -0.05, 0.25, 1.0f, 0.5f, 3}},
                     "Geluid: a.b op 0.1 -0.1 0.2 (volume 1, toon 0.5, soort 3)\n"});
    // An empty sound name leaves two spaces in a row. 2.35 is stored slightly above the tie and
    // gives 2.4, while 1.25 and -2.25 are exact ties and go to 1.2 and -2.2.
    cases.push_back({E::Sound{SoundAtPosition{"", 1.25, 2.35, -2.25, 1e-7f, 0.1f, 0}},
                     "Geluid:  op 1.2 2.4 -2.2 (volume 0.0000001, toon 0.1, soort 0)\n"});
    // The float nearest to 1e20 is really 100000002004087734272. The shortest digits that identify
    // it are just "1", and the rest is filled with zeros.
    cases.push_back({E::Sound{SoundAtPosition{"x", 0, 0, 0, 1e20f, -2.5f, 0}},
                     "Geluid: x op 0.0 0.0 0.0 (volume 100000000000000000000, toon -2.5, soort 0)\n"});
    LevelParticles flame;
    // Options left at their default print as None.
    flame.particle = ParticleData{"flame", ParticleOptions{}};
    flame.x = 1, flame.y = 2, flame.z = 3, flame.count = 4;
    cases.push_back({E::Particles{flame}, "Deeltjes: flame None x4 op 1.0 2.0 3.0\n"});
    // A copy keeps the position, so only the particle and the count differ from the case before.
    LevelParticles dust = flame;
    dust.particle = ParticleData{"dust", ParticleOptions{ParticleOptions::Dust{255, 1.0f}}};
    // A count of 0 is still printed, as "x0".
    dust.count = 0;
    // Inside the options a whole float keeps its ".0", unlike the volume of a sound, where 1.0
    // prints as "1".
    cases.push_back({E::Particles{dust}, "Deeltjes: dust Dust { color: 255, scale: 1.0 } x0 op 1.0 2.0 3.0\n"});
    cases.push_back({E::Scoreboard{ScoreboardEvent{ScoreboardEvent::Objective{"o", 1, "", std::nullopt}}},
                     "Scorebord: Objective { name: \"o\", mode: 1, display: \"\", format: None }\n"});
    // The scoreboard lines show the data as it is: the tab is escaped, but the section sign and
    // its letter stay, whereas chat text loses them.
    cases.push_back({E::Scoreboard{ScoreboardEvent{ScoreboardEvent::Score{"a\tb", "o", -3, "\xC2\xA7" "ax", blank_format()}}},
                     "Scorebord: Score { owner: \"a\\tb\", objective: \"o\", value: -3, display: Some(\"\xC2\xA7" "ax\"), format: Some(Blank) }\n"});
    // Missing team settings print as None and an empty player list as [].
    cases.push_back({E::Scoreboard{ScoreboardEvent{ScoreboardEvent::Team{"t", 1, std::nullopt, {}}}},
                     "Scorebord: Team { name: \"t\", mode: 1, params: None, players: [] }\n"});
    // The id prints as hex without leading zeros, so an id of zero is a single "0".
    cases.push_back({E::BossBar{Uuid{0, 0}, BossBarEvent{BossBarEvent::Remove{}}}, "Balk 0: Remove\n"});
    // When the first half is not zero, the second half is filled up to 16 digits; otherwise 0xFF
    // and 1 would run together as "ff1". The progress does use an exponent here, unlike the volume
    // of a sound.
    cases.push_back({E::BossBar{Uuid{0xFF, 1}, BossBarEvent{BossBarEvent::Progress{1e-7f}}},
                     "Balk ff0000000000000001: Progress(1e-7)\n"});
    cases.push_back({E::BossBar{Uuid{0, 2}, BossBarEvent{BossBarEvent::Style{3, 4}}},
                     "Balk 2: Style { color: 3, overlay: 4 }\n"});
    // Ghost recipes and explosions are taken in without a line.
    cases.push_back({E::PlaceGhostRecipe{RecipeDisplay{}, 1}, ""});
    cases.push_back({E::Explosion{ExplosionData{}}, ""});
    for (Case& c : cases) EXPECT_EQ(text_of(std::move(c.event)), c.expected);
}

// The summary names the root's literal children in child order; the four samples run
// against whatever the server sent, also a tree whose single children loop.
TEST(BotPrinter, CommandTreeSummaryAndSamples) {
    // Node 0 is the root, and the others are numbered by the order of pushing: 1 is "give", 2 its
    // argument and 3 the second child of the root.
    CommandTree tree;
    CommandNode root;
    root.children = {1, 3};
    tree.nodes.push_back(root);
    tree.nodes.push_back(literal("give", {2}));
    tree.nodes.push_back(argument("targets", "minecraft:entity", {}, true));
    // A child of the root that is not a literal, so it counts among the 4 nodes but not among the
    // commands.
    tree.nodes.push_back(argument("anything", "brigadier:bool", {}));
    // Errors are given as a position in the sample. Position 1 is just after the slash, where no
    // child fits. In "/give @s stone 3" the argument takes "@s", and position 9 is the start of
    // "stone", for which the tree has no node.
    EXPECT_EQ(text_of(SessionEvent::CommandTree{tree}),
              "Commando's: 4 knopen, 1 commando's (give)\n"
              "  \"/gamemode \": fout vanaf Some(1), uitleg []\n"
              "  \"/tp @s ~ ~1 \": fout vanaf Some(1), uitleg []\n"
              "  \"/give @s stone 3\": fout vanaf Some(9), uitleg []\n"
              "  \"/foo\": fout vanaf Some(1), uitleg []\n");

    // gamemode -> a -> b -> a ...: a cycle of single, non-executable children.
    CommandTree loop;
    // The root again has to be pushed first, so that "gamemode" becomes node 1, "a" node 2 and "b"
    // node 3.
    CommandNode loop_root;
    loop_root.children = {1};
    loop.nodes.push_back(loop_root);
    loop.nodes.push_back(literal("gamemode", {2}));
    loop.nodes.push_back(literal("a", {3}));
    // Points back to node 2, which closes the circle. Following single children without a limit
    // would never end here.
    loop.nodes.push_back(literal("b", {2}));
    std::string text = text_of(SessionEvent::CommandTree{loop});
    // Only the start of the hint is compared, so the test does not fix how many times the circle
    // is followed before the text is cut off.
    EXPECT_TRUE(text.starts_with("Commando's: 4 knopen, 1 commando's (gamemode)\n  \"/gamemode \": fout vanaf None, uitleg [\"a b"))
        << text;
    // The last sample comes after the circular one, so its line shows that the walk ended and the
    // remaining samples were still tried.
    EXPECT_TRUE(text.ends_with("  \"/foo\": fout vanaf Some(1), uitleg []\n")) << text;
}

TEST(BotPrinter, ServerTextCannotDriveTheTerminal) {
    using E = SessionEvent;
    // Escape sequences, a bell, a carriage return and a C1 control in server text.
    std::string hostile = "a\x1b]0;titel\x07" "b\r\xC2\x9B" "2Jc";
    // Control characters are removed one by one and not as whole sequences, so the printable parts
    // "]0;titel" and "2J" remain as ordinary text.
    EXPECT_EQ(text_of(E::Chat{hostile}), "[chat] a]0;titelb2Jc\n");
    EXPECT_EQ(text_of(E::Title{hostile}), "[titel] a]0;titelb2Jc\n");
    EXPECT_EQ(text_of(E::Notice{hostile}), "a]0;titelb2Jc\n");
    // Player names and dimension names also come from the server and go through the same filter as
    // chat.
    EXPECT_EQ(text_of(E::LoggedIn{Uuid{}, hostile}), "Ingelogd als a]0;titelb2Jc\n");
    EXPECT_EQ(text_of(E::JoinedWorld{hostile, true, 0}), "In de wereld: a]0;titelb2Jc, survival\n");
}

TEST(BotPrinter, ChunkProgressIsThrottled) {
    uint32_t last = 0;
    // The first batch prints even at 0, and the reference stays 0.
    EXPECT_EQ(bot_event_text(last, SessionEvent::ChunkBatchDone{0}), "Chunks ontvangen: 0\n");
    // The counter is still 0 after the first batch, and from 0 a total of 12 prints at once. From
    // here on the counter is 12.
    EXPECT_EQ(bot_event_text(last, SessionEvent::ChunkBatchDone{12}), "Chunks ontvangen: 12\n");
    // Only 25 more than the last printed total, so there is no line and the counter must not move,
    // as the next check shows.
    EXPECT_EQ(bot_event_text(last, SessionEvent::ChunkBatchDone{37}), "");
    EXPECT_EQ(last, 12u);
    // Had the silent 37 moved the counter, the next line would come at 137. Measured from 12, a
    // total of 111 is 99 further and silent, and 112 is exactly 100 further and prints.
    EXPECT_EQ(bot_event_text(last, SessionEvent::ChunkBatchDone{111}), "");
    EXPECT_EQ(bot_event_text(last, SessionEvent::ChunkBatchDone{112}), "Chunks ontvangen: 112\n");
    EXPECT_EQ(last, 112u);
}

namespace {

struct BotRun {
    // Begins as a success with an empty text, so a run without a server passes a check for success
    // but fails on the expected ending.
    Result<std::string> end = std::string();
    std::string out;
    std::vector<std::string> record;
};

// Runs one session in the test's own process and returns only when the server script has ended
// too. A server that does not start gives back the untouched defaults.
BotRun run_scenario(const std::string& scenario) {
    BotRun run;
    ScratchFile record;
    std::optional<ScriptedPeer> peer = start_peer(
        "python3", {test_source_path("/tests/tools/play_scenarios.py"), scenario, "--seconds", "20",
                    "--record", record.path.string()});
    if (!peer) return run;
    uint32_t last = 0;
    // The handler works on the counter and output string of this function. Console input is Off
    // here; typed lines are tested through the built program, which has a standard input of its
    // own.
    BotHandler handler(last, [&](std::string_view text) { run.out += text; }, BotConsoleInput::Off);
    // Returns when the session is over. Each run gets new settings, so nothing carries over
    // between scenarios.
    run.end = session_run("127.0.0.1", peer->port, "tester", handler, session_default_stages(),
                          std::make_shared<ClientSettings>());
    // Waiting comes before reading, because the script may still be adding lines to its record
    // after the client has gone.
    peer->wait();
    run.record = record.lines();
    return run;
}

// Finds a piece of text anywhere in a record line; an empty record gives false, so a check that
// something is absent proves little without a check that something is present.
bool recorded(const BotRun& run, const std::string& fragment) {
    for (const std::string& line : run.record) {
        if (line.find(fragment) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

TEST(BotSession, WholeSessionAgainstTheScriptedServer) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted play server)");
    BotRun run = run_scenario("play");
    ASSERT_TRUE(run.end) << run.end.error().message;
    EXPECT_EQ(run.end.value(), "Tot ziens");
    // Failing this prints the client's output, which shows how far the session came.
    EXPECT_TRUE(recorded(run, "\"scenario_ok\"")) << run.out;
    EXPECT_FALSE(recorded(run, "protocol_error"));
    // The full text is compared, so a missing, extra or misplaced line fails. The server's escape
    // character is gone from the chat line while "[2J" is left, and the typing hint is not
    // repeated after the second configuration.
    EXPECT_EQ(run.out,
              "Ingelogd als tester\n"
              "Configuratie klaar (3 registers ontvangen)\n"
              "Typ een bericht of /commando en druk op Enter. Stoppen: Ctrl+C.\n"
              "In de wereld: minecraft:overworld, creative\n"
              "Positie: 8.5 / 65.0 / -4.2\n"
              "Chunks ontvangen: 2\n"
              "[chat] Hallo [2Jwereld\n"
              "Levens: 0 / 20, eten: 20 / 20\n"
              "Je bent doodgegaan en spawnt opnieuw\n"
              "Positie: 8.5 / 65.0 / -4.2\n"
              "Configuratie klaar (2 registers ontvangen)\n");
}

TEST(BotSession, HowSessionsEnd) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted play server)");
    BotRun disconnect = run_scenario("play-config-disconnect");
    ASSERT_TRUE(disconnect.end) << disconnect.end.error().message;
    // A disconnect by the server is a normal ending: its reason comes back as the value, not as an
    // error.
    EXPECT_EQ(disconnect.end.value(), "Tot ziens");

    BotRun short_keep_alive = run_scenario("play-short-keep-alive");
    ASSERT_FALSE(short_keep_alive.end);
    // A packet with too few bytes ends the session as an error instead of being skipped.
    EXPECT_EQ(short_keep_alive.end.error().message, "pakket is korter dan verwacht");

    BotRun closed = run_scenario("play-close");
    ASSERT_FALSE(closed.end);
    EXPECT_EQ(closed.end.error().message, "failed to fill whole buffer");
    // The session failed, yet the lines printed before that are still there, including one for a
    // world without a known dimension or mode.
    EXPECT_NE(closed.out.find("In de wereld: onbekende dimensie, onbekende spelmodus\n"), std::string::npos);
}

namespace {

struct JoinRun {
    // A value the tests never expect, so a server that did not start shows up as a wrong exit
    // code.
    int exit_code = -1;
    std::string out;
    std::string err;
};

// `join` as the command line runs it, with the printer's lines in the same stream as
// the command's own.
JoinRun run_join(const std::string& scenario, const std::string& reason) {
    JoinRun run;
    std::optional<ScriptedPeer> peer = start_peer(
        "python3", {test_source_path("/tests/tools/play_scenarios.py"), scenario, "--seconds", "20",
                    "--reason", reason});
    if (!peer) return run;
    CliIo io;
    io.out = [&](std::string_view text) { run.out += text; };
    io.err = [&](std::string_view text) { run.err += text; };
    // Swallows its text, so these tests see an error only through the error stream and the exit
    // code.
    io.error_box = [](std::string_view) {};
    CliRoles roles;
    // Stands in for the real join role: the command line still parses the address, and the parsed
    // host, port and name arrive here along with the command's own counter.
    roles.join = [&](const std::string& host, uint16_t port, const std::string& name, uint32_t& last) {
        BotHandler handler(last, io.out, BotConsoleInput::Off);
        return session_run(host, port, name, handler, session_default_stages(), std::make_shared<ClientSettings>());
    };
    // The server picks the port, so the address is put together at run time.
    run.exit_code = run_command_line({"join", "127.0.0.1:" + std::to_string(peer->port), "tester"}, io, roles);
    peer->wait();
    return run;
}

bool ends_with(const std::string& text, const std::string& tail) {
    // Comparing sizes first matters, because the sizes are unsigned and the subtraction would wrap
    // around when the tail is longer than the text.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST(BotSession, JoinCommandEndsWithTheServersReasonOrTheError) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted play server)");
    // The escape character in the reason has to vanish from the closing line, leaving "Weg[2J
    // hier".
    JoinRun kicked = run_join("play-config-disconnect", "Weg\x1b[2J hier");
    EXPECT_EQ(kicked.exit_code, 0);
    EXPECT_TRUE(kicked.out.starts_with("Verbinden met 127.0.0.1:")) << kicked.out;
    // The tail is compared without the opening line, which holds a port that changes per run.
    EXPECT_TRUE(ends_with(kicked.out, "Configuratie klaar (0 registers ontvangen)\n"
                                      "Typ een bericht of /commando en druk op Enter. Stoppen: Ctrl+C.\n"
                                      "Verbinding gesloten door de server: Weg[2J hier\n"))
        << kicked.out;
    EXPECT_EQ(kicked.err, "");

    JoinRun broken = run_join("play-short-keep-alive", "x");
    // An error gives exit code 1 and a line on the error stream; the disconnect above gives 0 and
    // leaves that stream empty.
    EXPECT_EQ(broken.exit_code, 1);
    EXPECT_EQ(broken.err, "Verbinding verbroken: pakket is korter dan verwacht\n");
}

namespace {

// The port is kept because the program prints it in its first line, and the tests compare that
// line exactly.
struct ZarnJoin {
    ProgramRun run;
    uint16_t port = 0;
    std::vector<std::string> record;
};

// The built program's `join` against a scenario of the scripted play server, with
// ZARN_DEBUG set and the given text as its standard input (none: the null device).
ZarnJoin zarn_join(const std::string& scenario, std::optional<std::string> input) {
    ZarnJoin join;
    ScratchFile record;
    std::optional<ScriptedPeer> peer = start_peer(
        "python3", {test_source_path("/tests/tools/play_scenarios.py"), scenario, "--seconds", "30",
                    "--record", record.path.string()});
    if (!peer) return join;
    join.port = peer->port;
    ProcessOptions options;
    options.program = test_binary_path("/zarn");
    options.args = {"join", "127.0.0.1:" + std::to_string(peer->port), "tester"};
    // No input and an empty input differ: an empty string still gives the program a pipe, which
    // simply has nothing in it.
    options.stdin_mode = input ? StdioMode::Pipe : StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    // Kept apart from the normal output, so both can be compared in full.
    options.stderr_mode = StdioMode::Pipe;
    options.env = {{"ZARN_DEBUG", "1"}};
    Result<ChildProcess> child = start_test_process(options);
    if (!child) {
        // The function returns a value, so a fatal gtest assertion cannot be used in it. The
        // failure is recorded and the caller goes on with default results, which then fail its own
        // checks.
        ADD_FAILURE() << "cannot start zarn: " << child.error().message;
        return join;
    }
    CommunicateLimits limits;
    // A minute, twice the number of seconds passed to the server script, bounds the run if the
    // program hangs.
    limits.timeout_millis = 60000;
    // Writes the input and gathers both output streams until the program ends; without input there
    // is nothing to write.
    Result<ProcessOutput> output = process_communicate(child.value(), input.value_or(""), limits);
    if (!output) {
        ADD_FAILURE() << "zarn: " << output.error().message;
        return join;
    }
    join.run.out = std::move(output->out);
    join.run.err = std::move(output->err);
    join.run.exit_code = output->exit_code;
    // The program has ended by now, but the script may not have written its last events yet, so
    // the record is read after this.
    peer->wait();
    join.record = record.lines();
    return join;
}

// Looks for the event field itself, so the same word elsewhere in a line does not count. The
// single space after the colon has to match how the server writes its JSON.
bool recorded_event(const ZarnJoin& join, const std::string& event) {
    for (const std::string& line : join.record) {
        if (line.find("\"event\": \"" + event + "\"") != std::string::npos) return true;
    }
    return false;
}

}  // namespace

// Every clientbound play kind once or more, encoded by the test server from the
// packet layouts on its own; the whole console output is what a player would read.
TEST(BotJoin, EveryPlayKindPrintsItsLines) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted play server)");
    ZarnJoin join = zarn_join("play-every-kind", std::nullopt);
    EXPECT_TRUE(recorded_event(join, "scenario_ok")) << join.run.out << join.run.err;
    // Only meaningful with the check above: an empty record would pass this one as well.
    EXPECT_FALSE(recorded_event(join, "protocol_error"));
    EXPECT_EQ(join.run.exit_code, 0);
    // A separate string, because a letter like the "c" of "cDraak" directly after the escape would
    // be read as another hex digit.
    const std::string S = "\xC2\xA7";
    // The order of lines is the order of the server's packets. Some packets are unreadable on
    // purpose: the broken command list and the unknown item part each cost one line, and the
    // session goes on. Window 2 still shows its one readable item. Scoreboard and boss bar lines
    // keep the section sign, while chat and titles lose it. A health of 0 leads to the respawn
    // line.
    EXPECT_EQ(join.run.out,
              "Verbinden met 127.0.0.1:" + std::to_string(join.port) + " als tester ...\n"
              "Ingelogd als tester\n"
              "Configuratie klaar (0 registers ontvangen)\n"
              "Typ een bericht of /commando en druk op Enter. Stoppen: Ctrl+C.\n"
              "In de wereld: minecraft:overworld, creative\n"
              "Positie: 8.5 / 65.0 / -4.2\n"
              "Block entity 7 op [1, 64, -2]: {\"Text\":\"hoi\"}\n"
              "Blokgebeurtenis op [0, 65, 0]: actie 1 waarde 2 (blok 55)\n"
              "Balk 123456789abcdef: Add { name: \"" + S + "r" + S + "cDraak\", progress: 0.5, color: 2, overlay: 1, flags: 1 }\n"
              "Balk 123456789abcdef: Progress(0.25)\n"
              "Balk 123456789abcdef: Remove\n"
              "Chunks ontvangen: 2\n"
              "Suggesties 3 (1..3): [\"tp\", \"teleport\"]\n"
              "Commando's: 9 knopen, 3 commando's (gamemode tp give)\n"
              "  \"/gamemode \": fout vanaf None, uitleg [\"<gamemode>\"]\n"
              "  \"/tp @s ~ ~1 \": fout vanaf None, uitleg []\n"
              "  \"/give @s stone 3\": fout vanaf None, uitleg []\n"
              "  \"/foo\": fout vanaf Some(1), uitleg []\n"
              "Commandolijst niet te lezen: commandoboom: verwijzing buiten de boom\n"
              "Inhoud venster 1 (staat 5): 3 vakjes, 2 gevuld, hand Some((5, 3))\n"
              "Niet alle voorwerpen te lezen: onbekend voorwerp-onderdeel 122\n"
              "Inhoud venster 2 (staat 6): 1 vakjes, 1 gevuld, hand None\n"
              "Vakje 5 van venster 1 (staat 7): Some((812, 64))\n"
              "Schade aan 17 (soort 3)\n"
              "[chat] Verborgen\n"
              "Regen: 0.00\n"
              "Regen: 0.12\n"
              "Onweer: 1.00\n"
              "Level event 2001 op [1, 2, 3] (9)\n"
              "Deeltjes: angry_villager None x4 op 1.0 2.0 3.0\n"
              "Deeltjes: dust Dust { color: 255, scale: 1.0 } x1 op 0.2 64.0 -0.8\n"
              "Handelaar niveau 2: 1 ruilen\n"
              "Venster 4 geopend (soort 2): Kist\n"
              "[chat] <Alex> hallo daar\n"
              "Recepten: 2 erbij (vervangen: false), eerste: Some((7, 3, 1))\n"
              "Receptenboek: [(true, false), (false, true), (false, false), (true, true)]\n"
              "Scorebord: Reset { owner: \"tester\", objective: Some(\"kills\") }\n"
              "De server bood een resource pack aan; die kan Tovi nog niet laden\n"
              "[titel] Pas op\n"
              "In de hand: Some((1, 2))\n"
              "In de hand: None\n"
              "Scorebord: Display { slot: 1, name: \"kills\" }\n"
              "Levens: 20 / 20, eten: 20 / 20\n"
              "Scorebord: Objective { name: \"kills\", mode: 0, display: \"" + S + "r" + S + "eDoden\", format: Some(Blank) }\n"
              "Scorebord: Team { name: \"rood\", mode: 0, params: Some((\"[R] \", \"\", Some(12))), players: [\"tester\"] }\n"
              "Scorebord: Score { owner: \"tester\", objective: \"kills\", value: 3, display: None, format: None }\n"
              "[titel] Welkom\n"
              "Geluid: entity.player.hurt bij entity 17\n"
              "Geluid: ambient.cave op 2.1 64.0 -2.5 (volume 0.5, toon 1, soort 4)\n"
              "Geluid: custom.zarn op 0.0 0.0 0.0 (volume 100000000000000000000, toon 0.75, soort 0)\n"
              "[chat] Welkom op de server\n"
              "[titel] Bijna\n"
              "Spelerslijst: \"Zarn \\\"test\\\"\" / \"\"\n"
              "Item-tags: 2 (planks: Some(3))\n"
              "Levens: 0 / 20, eten: 20 / 20\n"
              "Je bent doodgegaan en spawnt opnieuw\n"
              "Configuratie klaar (1 registers ontvangen)\n"
              "Verbinding gesloten door de server: Tot ziens\n");
    // Two unreadable packets are reported here instead of in the normal output, the sound one with
    // its bytes in hex. Neither ends the session, since the exit code above is 0.
    EXPECT_EQ(join.run.err,
              "receptenboek niet gelezen: onbekend soort recept: 5\n"
              "geluid niet gelezen: pakket is korter dan verwacht [08, 04, 00, 00, 00, 11, 00, 00, 02, 00]\n");
}

// Typed lines become a chat message, a command, a suggestion request (whose answer
// is printed) and a container click; the server checks each packet byte for byte.
TEST(BotJoin, ConsoleLinesReachTheServer) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted play server)");
    // The input ends after the fourth line while the session is still running. The end of input
    // must not end the session, because the server's goodbye is expected afterwards.
    ZarnJoin join = zarn_join("play-console", "hallo\n/gamemode creative\n?/tp\n#click 0 1 5 0 0\n");
    // The verdict on the typed lines comes from the server's record, as most of them leave no
    // trace in the program's output.
    EXPECT_TRUE(recorded_event(join, "console_ok")) << join.run.out << join.run.err;
    EXPECT_TRUE(recorded_event(join, "scenario_ok"));
    EXPECT_FALSE(recorded_event(join, "protocol_error"));
    EXPECT_EQ(join.run.exit_code, 0);
    // Of the four typed lines only the suggestion request gives output, namely the server's
    // answer. Chat, command and click are sent without an echo.
    EXPECT_EQ(join.run.out,
              "Verbinden met 127.0.0.1:" + std::to_string(join.port) + " als tester ...\n"
              "Ingelogd als tester\n"
              "Configuratie klaar (0 registers ontvangen)\n"
              "Typ een bericht of /commando en druk op Enter. Stoppen: Ctrl+C.\n"
              "Suggesties 1 (1..3): [\"tp\", \"teleport\"]\n"
              "Verbinding gesloten door de server: Tot ziens\n");
    // Nothing may be reported as unreadable or unsent in this run.
    EXPECT_EQ(join.run.err, "");
}
