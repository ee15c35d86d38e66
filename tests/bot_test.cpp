/*
 * Checks what the bot shows to its user, first one event at a time and then over whole sessions.
 * Single events go straight into the text function, with a counter that remembers the last chunk
 * total printed. Whole sessions run against a scripted Python server on the local machine, either
 * through the session function itself or through the command line with a replaced join role. The
 * helpers collect the output, and for direct sessions also the server's record, and the tests
 * compare them afterwards.
 */
#include "bot.h"

#include <gtest/gtest.h>

#include <string>

#include "cli.h"
#include "scripted_peer.h"
#include "session_stages.h"
#include "platform_skip.h"

namespace {

// Starts with a fresh counter on every call, so it suits events whose text does not depend on
// earlier ones.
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
    // Mode 7 has no name, so the line says "onbekend" instead of failing.
    cases.push_back({E::JoinedWorld{"minecraft:the_end", true, 7}, "In de wereld: minecraft:the_end, onbekend\n"});
    // With the flag false the mode stays unknown, although the number 2 is there.
    cases.push_back({E::JoinedWorld{std::nullopt, false, 2}, "In de wereld: onbekende dimensie, onbekende spelmodus\n"});
    // One decimal, rounded from the exact binary value: 8.25 is a true tie and goes to the even
    // 8.2, while -0.05 is stored slightly beyond the tie and becomes -0.1.
    cases.push_back({E::PlayerPosition{8.25, 64.0, -0.05, 0, 0}, "Positie: 8.2 / 64.0 / -0.1\n"});
    cases.push_back({E::Health{19.5f, 20, 5}, "Levens: 20 / 20, eten: 20 / 20\n"});
    // Halves go to the even number: 0.5 becomes 0 here, and 19.5 became 20 above.
    cases.push_back({E::Health{0.5f, 3, 0}, "Levens: 0 / 20, eten: 3 / 20\n"});
    cases.push_back({E::RainLevel{0.125f}, "Regen: 0.12\n"});
    // The section sign goes together with the letter after it. The literal is split because "a"
    // would otherwise be read as part of the hex escape.
    cases.push_back({E::Chat{"\xC2\xA7" "aHallo\xC2\xA7r wereld"}, "[chat] Hallo wereld\n"});
    cases.push_back({E::Title{"\xC2\xA7lGroot"}, "[titel] Groot\n"});
    cases.push_back({E::Notice{"Je bent doodgegaan en spawnt opnieuw"}, "Je bent doodgegaan en spawnt opnieuw\n"});
    // Header and footer are quoted and escaped, so a line break in them cannot break the printed
    // line.
    cases.push_back({E::TabList{"a\"b", "\n"}, "Spelerslijst: \"a\\\"b\" / \"\\n\"\n"});
    // An empty text means that the event prints nothing.
    cases.push_back({E::GameMode{1}, ""});
    cases.push_back({E::ChunkData{{1, 2}}, ""});
    for (Case& c : cases) EXPECT_EQ(text_of(std::move(c.event)), c.expected);
}

TEST(BotPrinter, ServerTextCannotDriveTheTerminal) {
    using E = SessionEvent;
    // Escape sequences, a bell, a carriage return and a C1 control in server text.
    std::string hostile = "a\x1b]0;titel\x07" "b\r\xC2\x9B" "2Jc";
    // Just the control characters are dropped; the printable rest of each sequence, such as
    // "]0;titel" and "2J", stays visible.
    EXPECT_EQ(text_of(E::Chat{hostile}), "[chat] a]0;titelb2Jc\n");
    EXPECT_EQ(text_of(E::Title{hostile}), "[titel] a]0;titelb2Jc\n");
    EXPECT_EQ(text_of(E::Notice{hostile}), "a]0;titelb2Jc\n");
    EXPECT_EQ(text_of(E::LoggedIn{Uuid{}, hostile}), "Ingelogd als a]0;titelb2Jc\n");
    EXPECT_EQ(text_of(E::JoinedWorld{hostile, true, 0}), "In de wereld: a]0;titelb2Jc, survival\n");
}

TEST(BotPrinter, ChunkProgressIsThrottled) {
    uint32_t last = 0;
    // The first batch prints even at 0, and the reference stays 0.
    EXPECT_EQ(bot_event_text(last, SessionEvent::ChunkBatchDone{0}), "Chunks ontvangen: 0\n");
    // With the counter still at 0, a total of 12 prints without waiting for a larger step.
    EXPECT_EQ(bot_event_text(last, SessionEvent::ChunkBatchDone{12}), "Chunks ontvangen: 12\n");
    // 37 is only 25 past the last printed total, so nothing is printed and the counter stays at
    // 12.
    EXPECT_EQ(bot_event_text(last, SessionEvent::ChunkBatchDone{37}), "");
    EXPECT_EQ(last, 12u);
    // The step counts from the last printed total, not the last one seen: 111 - 12 is 99 and stays
    // silent, 112 - 12 is 100 and prints.
    EXPECT_EQ(bot_event_text(last, SessionEvent::ChunkBatchDone{111}), "");
    EXPECT_EQ(bot_event_text(last, SessionEvent::ChunkBatchDone{112}), "Chunks ontvangen: 112\n");
    EXPECT_EQ(last, 112u);
}

namespace {

struct BotRun {
    // Starts as a success with an empty text. If the server does not start, the comparison with
    // the expected ending still fails.
    Result<std::string> end = std::string();
    std::string out;
    std::vector<std::string> record;
};

BotRun run_scenario(const std::string& scenario) {
    BotRun run;
    ScratchFile record;
    std::optional<ScriptedPeer> peer = start_peer(
        "python3", {ZARN_SOURCE_DIR "/tests/tools/play_scenarios.py", scenario, "--seconds", "20",
                    "--record", record.path.string()});
    if (!peer) return run;
    uint32_t last = 0;
    BotHandler handler(last, [&](std::string_view text) { run.out += text; });
    run.end = session_run("127.0.0.1", peer->port, "tester", handler, session_default_stages());
    // The server has to finish before its record is read, or the last lines could be missing.
    peer->wait();
    run.record = record.lines();
    return run;
}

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
    // The quotes are part of the search, so a longer name that merely contains these words does
    // not match.
    EXPECT_TRUE(recorded(run, "\"scenario_ok\"")) << run.out;
    EXPECT_FALSE(recorded(run, "protocol_error"));
    // Compares the whole output, so order and extra lines count. The typing hint appears once,
    // although the configuration is completed twice.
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
    EXPECT_EQ(disconnect.end.value(), "Tot ziens");

    BotRun short_keep_alive = run_scenario("play-short-keep-alive");
    ASSERT_FALSE(short_keep_alive.end);
    EXPECT_EQ(short_keep_alive.end.error().message, "pakket is korter dan verwacht");

    BotRun closed = run_scenario("play-close");
    ASSERT_FALSE(closed.end);
    EXPECT_EQ(closed.end.error().message, "failed to fill whole buffer");
    // Lines printed before the connection broke are kept, also when the session ends in an error.
    EXPECT_NE(closed.out.find("In de wereld: onbekende dimensie, onbekende spelmodus\n"), std::string::npos);
}

namespace {

struct JoinRun {
    // Neither 0 nor 1, so a run whose server never started cannot pass as a finished command.
    int exit_code = -1;
    std::string out;
    std::string err;
};

// `join` as the command line runs it, with the printer's lines in the same stream as
// the command's own.
JoinRun run_join(const std::string& scenario, const std::string& reason) {
    JoinRun run;
    std::optional<ScriptedPeer> peer = start_peer(
        "python3", {ZARN_SOURCE_DIR "/tests/tools/play_scenarios.py", scenario, "--seconds", "20",
                    "--reason", reason});
    if (!peer) return run;
    CliIo io;
    io.out = [&](std::string_view text) { run.out += text; };
    io.err = [&](std::string_view text) { run.err += text; };
    // Does nothing, so an error is seen through the error text and the exit code alone.
    io.error_box = [](std::string_view) {};
    CliRoles roles;
    // The command parses the address and owns the counter; this role only connects them to a real
    // session.
    roles.join = [&](const std::string& host, uint16_t port, const std::string& name, uint32_t& last) {
        BotHandler handler(last, io.out);
        return session_run(host, port, name, handler, session_default_stages());
    };
    run.exit_code = run_command_line({"join", "127.0.0.1:" + std::to_string(peer->port), "tester"}, io, roles);
    peer->wait();
    return run;
}

bool ends_with(const std::string& text, const std::string& tail) {
    // The size check comes first, because the subtraction would wrap around for a text shorter
    // than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST(BotSession, JoinCommandEndsWithTheServersReasonOrTheError) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted play server)");
    JoinRun kicked = run_join("play-config-disconnect", "Weg\x1b[2J hier");
    EXPECT_EQ(kicked.exit_code, 0);
    // The port differs per run, so the start and the end of the output are compared separately.
    EXPECT_TRUE(kicked.out.starts_with("Verbinden met 127.0.0.1:")) << kicked.out;
    EXPECT_TRUE(ends_with(kicked.out, "Configuratie klaar (0 registers ontvangen)\n"
                                      "Typ een bericht of /commando en druk op Enter. Stoppen: Ctrl+C.\n"
                                      "Verbinding gesloten door de server: Weg[2J hier\n"))
        << kicked.out;
    EXPECT_EQ(kicked.err, "");

    JoinRun broken = run_join("play-short-keep-alive", "x");
    // A broken session gives exit code 1 and writes to the error stream, whereas a disconnect by
    // the server gives 0 and an ordinary line.
    EXPECT_EQ(broken.exit_code, 1);
    EXPECT_EQ(broken.err, "Verbinding verbroken: pakket is korter dan verwacht\n");
}
