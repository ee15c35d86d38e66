/*
 * Exercises the tables behind the server-driven parts of the HUD: scoreboard, boss bars and player
 * list. Most tests feed events one by one into a plain table through its apply function, then read
 * the result through the function that derives what is shown, so neither window nor server is
 * needed. The small builders at the top of each group fill in the event fields a test doesn't care
 * about. Order matters within a test, as later expectations build on the state left by earlier
 * events. The last test sends the same kinds of event through the game channel, to cover the way
 * from session to view and the emptying on a new connection.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "client/boss_bar_table.h"
#include "client/player_list_rows.h"
#include "client/scoreboard.h"
#include "client/session_forward.h"
#include "game_fixture.h"

namespace {
namespace scoreboard_test {

// The section sign in UTF-8, put before each formatting code. It is joined on with + because a hex
// escape takes in every hex digit after it: written in one literal, the "c7" of a red 7 would
// become part of the escape.
const std::string kSection = "\xC2\xA7";
using SE = ScoreboardEvent;

// Leaves out the display name and the score's own number format, so the line shows the holder's
// name and its number falls back to the objective's format or the default red.
void score(Scoreboard& board, std::string owner, int32_t value, std::string objective = "kills") {
    scoreboard_apply(board, {SE::Score{std::move(owner), std::move(objective), value, std::nullopt, std::nullopt}});
}

// An objective "kills" titled "Doden" on the sidebar slot.
Scoreboard sidebar_board() {
    Scoreboard board;
    scoreboard_apply(board, {SE::Objective{"kills", kObjectiveModeCreate, "Doden", std::nullopt}});
    scoreboard_apply(board, {SE::Display{1, "kills"}});
    return board;
}

// A missing sidebar gives an empty list, just as one without lines would, so a test that must tell
// them apart checks the optional itself.
std::vector<std::string> names(const std::optional<Sidebar>& sidebar) {
    std::vector<std::string> out;
    if (sidebar)
        for (const SidebarLine& line : sidebar->lines) out.push_back(line.name);
    return out;
}

// `params` is nullopt for the modes that only change members or remove the team; the team then
// keeps the decoration it had.
SE::Team team_event(std::string name, uint8_t mode, std::optional<TeamParams> params, std::vector<std::string> players) {
    return SE::Team{std::move(name), mode, std::move(params), std::move(players)};
}

// The text stands in for the number altogether: the value still orders the line but is not shown.
ScoreNumberFormat fixed_format(std::string text) {
    ScoreNumberFormat format;
    format.kind = ScoreNumberFormatKind::Fixed;
    format.fixed_text = std::move(text);
    return format;
}

TEST(Scoreboard, SidebarOrdersByValueThenLowerCasedNameAndKeepsFifteen) {
    Scoreboard board = sidebar_board();
    score(board, "bob", 5);
    // The capital matters: by plain bytes "Alice" would sort before "al", since 'A' is below 'a'.
    // Lower-cased, "al" comes first.
    score(board, "Alice", 5);
    score(board, "carl", 9);
    score(board, "al", 5);  // a prefix of "alice" comes first
    score(board, "dora", 3, "deaths");  // another objective stays out
    std::optional<Sidebar> sidebar = scoreboard_sidebar(board, "tester");
    ASSERT_TRUE(sidebar);
    EXPECT_EQ(sidebar->title, "Doden");
    EXPECT_EQ(names(sidebar), (std::vector<std::string>{"carl", "al", "Alice", "bob"}));

    board = sidebar_board();
    // Holder p(100 + i) gets value i, so names and values rise together: p115 has 15 and leads,
    // p100 has 0 and is the sixteenth.
    for (int i = 0; i < 16; ++i) score(board, "p" + std::to_string(100 + i), i);
    sidebar = scoreboard_sidebar(board, "tester");
    ASSERT_EQ(sidebar->lines.size(), 15u);
    EXPECT_EQ(sidebar->lines.front().name, "p115");
    EXPECT_EQ(sidebar->lines.back().name, "p101");  // p100, the lowest, is left out

    // A reset of one objective, then of the whole holder.
    scoreboard_apply(board, {SE::Reset{"p115", std::string("kills")}});
    EXPECT_EQ(scoreboard_sidebar(board, "tester")->lines.front().name, "p114");
    // Without an objective the reset drops the holder's whole entry, not just its score in
    // "kills".
    scoreboard_apply(board, {SE::Reset{"p114", std::nullopt}});
    EXPECT_FALSE(board.scores.contains("p114"));
    EXPECT_EQ(scoreboard_holder_score(board, "p113", "kills")->second.value, 13);
    EXPECT_FALSE(scoreboard_holder_score(board, "p113", "deaths"));
}

TEST(Scoreboard, TeamColourSlotAndRemovedObjectives) {
    Scoreboard board = sidebar_board();
    scoreboard_apply(board, {SE::Objective{"red", kObjectiveModeCreate, "Rood", std::nullopt}});
    score(board, "tester", 1, "red");
    scoreboard_apply(board, {team_event("team", kTeamModeCreate, TeamParams{"", "", 4}, {"tester"})});
    // Slot 7 (colour 4 + 3) is empty: the normal sidebar shows.
    EXPECT_EQ(scoreboard_sidebar(board, "tester")->title, "Doden");
    // The viewer's team colour picks the slot, 3 + 4 = 7, and once filled that slot wins over slot
    // 1. A viewer in no team keeps seeing slot 1.
    scoreboard_apply(board, {SE::Display{7, "red"}});
    EXPECT_EQ(scoreboard_sidebar(board, "tester")->title, "Rood");
    EXPECT_EQ(scoreboard_sidebar(board, "someone else")->title, "Doden");
    // A colour near the top of the range names no slot rather than overflowing.
    scoreboard_apply(board, {team_event("team", kTeamModeUpdate, TeamParams{"", "", INT32_MAX}, {})});
    EXPECT_EQ(scoreboard_sidebar(board, "tester")->title, "Doden");

    // Removing the objective empties every slot that showed it.
    scoreboard_apply(board, {SE::Objective{"kills", kObjectiveModeRemove, "", std::nullopt}});
    // Slot 7 still names "red", but the team's colour no longer leads there, so with slot 1
    // emptied nothing is left to show.
    EXPECT_FALSE(scoreboard_sidebar(board, "tester"));
    EXPECT_FALSE(board.display_slots.contains(1));
    EXPECT_FALSE(scoreboard_holder_score(board, "tester", "kills"));
    // A slot naming an objective not made yet shows nothing until it exists.
    scoreboard_apply(board, {SE::Display{1, "later"}});
    EXPECT_FALSE(scoreboard_sidebar(board, "nobody"));
    // Creating the objective is enough: the slot kept the name, so no second Display event is
    // needed.
    scoreboard_apply(board, {SE::Objective{"later", kObjectiveModeCreate, "Later", std::nullopt}});
    EXPECT_EQ(scoreboard_sidebar(board, "nobody")->title, "Later");
    scoreboard_apply(board, {SE::Display{1, ""}});
    EXPECT_FALSE(scoreboard_sidebar(board, "nobody"));
}

TEST(Scoreboard, NumberFormatsScoreFirstThenObjectiveThenRed) {
    Scoreboard board = sidebar_board();
    score(board, "a", 7);
    // A default-made format is the blank one, which differs from nullopt: blank hides the number,
    // while nullopt lets the objective's format apply.
    scoreboard_apply(board, {SE::Score{"b", "kills", -3, std::string("Bee"), ScoreNumberFormat{}}});
    scoreboard_apply(board, {SE::Score{"c", "kills", 1, std::nullopt, fixed_format("een")}});
    std::optional<Sidebar> sidebar = scoreboard_sidebar(board, "tester");
    // The lines come by value, not by arrival: a with 7, c with 1, b with -3. So index 1 is c's
    // fixed text and index 2 is b under its display name "Bee".
    ASSERT_EQ(sidebar->lines.size(), 3u);
    EXPECT_EQ(sidebar->lines[0].score, kSection + "r" + kSection + "c7");  // red by default
    EXPECT_EQ(sidebar->lines[1].score, "een");
    EXPECT_EQ(sidebar->lines[2].name, "Bee");
    EXPECT_EQ(sidebar->lines[2].score, "");  // Blank

    // The objective's own format stands in for scores without one.
    scoreboard_apply(board, {SE::Objective{"kills", kObjectiveModeUpdate, "Doden", fixed_format("-")}});
    // Only a's line changes, from red 7 to "-"; c has a format of its own, which goes before the
    // objective's.
    sidebar = scoreboard_sidebar(board, "tester");
    EXPECT_EQ(sidebar->lines[0].score, "-");
    EXPECT_EQ(sidebar->lines[1].score, "een");

    ScoreNumberFormat styled;
    styled.kind = ScoreNumberFormatKind::Styled;
    styled.style = json_parse(R"({"color":"gold","bold":true})").value();
    // The codes come out as reset, gold (6), bold (l), then the number with its sign.
    EXPECT_EQ(scoreboard_score_text(-12, styled), kSection + "r" + kSection + "6" + kSection + "l-12");
}

TEST(Scoreboard, TeamsDecorateNamesAndKeepTheirMembersOnce) {
    Scoreboard board = sidebar_board();
    score(board, "alice", 2);
    // "alice" is listed twice, and "bob" is added again below; a name already in the team is
    // skipped and keeps its first place.
    scoreboard_apply(board, {team_event("r", kTeamModeCreate, TeamParams{"[R] ", "!", 12}, {"alice", "bob", "alice"})});
    scoreboard_apply(board, {team_event("r", kTeamModeAddPlayers, std::nullopt, {"bob", "carl", "dora"})});
    EXPECT_EQ(board.teams.at("r").members, (std::vector<std::string>{"alice", "bob", "carl", "dora"}));
    // Removing a name that is not a member changes nothing, and the others keep their order.
    scoreboard_apply(board, {team_event("r", kTeamModeRemovePlayers, std::nullopt, {"bob", "nobody"})});
    EXPECT_EQ(board.teams.at("r").members, (std::vector<std::string>{"alice", "carl", "dora"}));
    // Colour 12 becomes the hex digit c. The code is written before the prefix and again before
    // the name, while the suffix follows the name without one.
    EXPECT_EQ(scoreboard_sidebar(board, "x")->lines[0].name, kSection + "c[R] " + kSection + "calice!");

    // Colours from 16 on have no code; the prefix and suffix stay.
    scoreboard_apply(board, {team_event("r", kTeamModeUpdate, TeamParams{"<", ">", 16}, {"ignored"})});
    EXPECT_EQ(scoreboard_team_name(board, "carl", "Carl"), "<Carl>");
    // An update changes only the decoration: its player list is not read, so alice, carl and dora
    // remain.
    EXPECT_EQ(board.teams.at("r").members.size(), 3u);
    scoreboard_apply(board, {team_event("r", kTeamModeRemove, std::nullopt, {})});
    EXPECT_EQ(scoreboard_team_name(board, "carl", "Carl"), "Carl");
    // Players of a team nobody made make it, without any decoration.
    scoreboard_apply(board, {team_event("new", kTeamModeAddPlayers, std::nullopt, {"eve"})});
    EXPECT_EQ(scoreboard_team_name(board, "eve", "eve"), "eve");
}

TEST(Scoreboard, LargeTablesStayUsable) {
    Scoreboard board = sidebar_board();
    // The values run from 0 to 976 and 102 holders share the highest, so all fifteen lines score
    // 976 and only the names decide between them.
    for (int i = 0; i < 100'000; ++i) score(board, "holder" + std::to_string(i), i % 977);
    const std::optional<Sidebar> sidebar = scoreboard_sidebar(board, "tester");
    ASSERT_EQ(sidebar->lines.size(), 15u);
    EXPECT_EQ(sidebar->lines[0].score, kSection + "r" + kSection + "c976");

    std::vector<std::string> members;
    for (int i = 0; i < 10'000; ++i) members.push_back("m" + std::to_string(i));
    scoreboard_apply(board, {team_event("big", kTeamModeCreate, TeamParams{}, members)});
    // Cuts the list down to m0 to m4999, the half to be removed, so m5000 must end up first.
    members.resize(5'000);
    scoreboard_apply(board, {team_event("big", kTeamModeRemovePlayers, std::nullopt, members)});
    EXPECT_EQ(board.teams.at("big").members.size(), 5'000u);
    EXPECT_EQ(board.teams.at("big").members.front(), "m5000");
}

BossBarEvent add_bar(std::string name, float progress, int32_t color = 0) {
    return {BossBarEvent::Add{std::move(name), progress, color, 0, 0}};
}

std::vector<std::string> bar_names(const BossBarTable& table) {
    std::vector<std::string> out;
    for (const BossBarEntry& bar : table) out.push_back(bar.name);
    return out;
}

TEST(BossBars, AddReplacesAndMovesLastUpdatesTouchTheFirstOfTheId) {
    BossBarTable table;
    const Uuid a{0, 1}, b{0, 2}, unknown{9, 9};
    boss_bars_apply(table, a, add_bar("A", 0.5f));
    boss_bars_apply(table, b, add_bar("B", 1.0f));
    // Adding a known id drops the old bar and appends the new one, so A2 lands behind B instead of
    // taking A's place.
    boss_bars_apply(table, a, add_bar("A2", 0.25f, 3));
    EXPECT_EQ(bar_names(table), (std::vector<std::string>{"B", "A2"}));
    boss_bars_apply(table, a, {BossBarEvent::Progress{0.75f}});
    boss_bars_apply(table, a, {BossBarEvent::Name{"A3"}});
    boss_bars_apply(table, a, {BossBarEvent::Style{5, 2}});
    boss_bars_apply(table, a, {BossBarEvent::Flags{3}});
    // An update for an id without a bar is dropped; it makes no new bar.
    boss_bars_apply(table, unknown, {BossBarEvent::Progress{0.1f}});
    // Use this reference only before the removals below, which may shift the table's elements.
    const BossBarEntry& bar = table.back();
    EXPECT_EQ(std::tie(bar.name, bar.progress, bar.color, bar.overlay, bar.flags),
              std::make_tuple(std::string("A3"), 0.75f, 5, 2, uint8_t{3}));
    // Adding sets the shown value straight to the bar's progress, 0.25; the later Progress event
    // moves only the target, and no easing has run yet.
    EXPECT_EQ(bar.shown, 0.25f);  // eases toward the new value
    boss_bars_apply(table, b, {BossBarEvent::Remove{}});
    boss_bars_apply(table, unknown, {BossBarEvent::Remove{}});
    EXPECT_EQ(bar_names(table), (std::vector<std::string>{"A3"}));
}

TEST(BossBars, ProgressIsHeldWithinZeroAndOneAndNaNCountsAsZero) {
    // NaN needs its own case because every ordered comparison with it is false, so a plain clamp
    // would let it through.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<float, float>> cases = {
        {0.5f, 0.5f}, {nan, 0.0f}, {inf, 1.0f}, {-inf, 0.0f}, {-1.0f, 0.0f}, {2.0f, 1.0f}, {0.001f, 0.001f}};
    for (const auto& [sent, kept] : cases) {
        BossBarTable table;
        boss_bars_apply(table, Uuid{1, 1}, add_bar("x", 0.3f));
        boss_bars_apply(table, Uuid{1, 1}, {BossBarEvent::Progress{sent}});
        EXPECT_EQ(table[0].progress, kept) << sent;
        // Adding is the second way in for a progress value, and it also sets the shown value, so
        // the limits must hold there too.
        boss_bars_apply(table, Uuid{1, 1}, add_bar("x", sent));
        EXPECT_EQ(table[0].shown, kept) << sent;
        // The easing settles on every value a server can send.
        table[0].shown = 0.3f;
        boss_bars_apply(table, Uuid{1, 1}, {BossBarEvent::Progress{sent}});
        // The cap of 1000 frames turns a bar that never settles into a failure rather than a test
        // that hangs.
        int frames = 0;
        while (boss_bars_ease(table, 0.016f) && frames < 1000) ++frames;
        EXPECT_LT(frames, 1000) << sent;
        // The tolerance is smaller than the 0.001 case, so a bar that settled on 0 instead would
        // still fail.
        EXPECT_NEAR(table[0].shown, kept, 0.0002f) << sent;
    }
}

TEST(BossBars, TenThousandBarsKeepTheirOrder) {
    BossBarTable table;
    for (uint64_t i = 0; i < 10'000; ++i) boss_bars_apply(table, Uuid{i, 0}, add_bar("b" + std::to_string(i), 0.5f));
    // Removes the even ids, leaving b1, b3 and so on up to b9999 in the order they were added.
    for (uint64_t i = 0; i < 10'000; i += 2) boss_bars_apply(table, Uuid{i, 0}, {BossBarEvent::Remove{}});
    ASSERT_EQ(table.size(), 5'000u);
    EXPECT_EQ(table.front().name, "b1");
    EXPECT_EQ(boss_bar_views(table).back().name, "b9999");
}

TEST(BossBars, EasingMovesAFractionOfTheWayByTheFrameTime) {
    BossBarTable table;
    boss_bars_apply(table, Uuid{1, 1}, add_bar("x", 0.0f));
    boss_bars_apply(table, Uuid{1, 1}, {BossBarEvent::Progress{1.0f}});
    EXPECT_TRUE(boss_bars_ease(table, 0.05f));
    EXPECT_FLOAT_EQ(table[0].shown, 0.5f);
    // False although the bar is only halfway: the result tells whether something moved, not
    // whether the bar has arrived.
    EXPECT_FALSE(boss_bars_ease(table, 0.0f));
    // 0.05 s covered half the gap, so ten times that would overshoot if the step were not limited
    // to the whole of it.
    EXPECT_TRUE(boss_bars_ease(table, 0.5f));  // a long frame goes all the way
    EXPECT_FLOAT_EQ(table[0].shown, 1.0f);
    EXPECT_FALSE(boss_bars_ease(table, 0.05f));
    const std::vector<BossBarView> views = boss_bar_views(table);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(std::tie(views[0].name, views[0].target, views[0].progress),
              std::make_tuple(std::string("x"), 1.0f, 1.0f));
}

PlayerListEntry player(uint64_t id, std::string name, int32_t order = 0, int32_t mode = 0, bool listed = true) {
    PlayerListEntry entry;
    entry.uuid = Uuid{id, id};
    entry.name = std::move(name);
    entry.list_order = order;
    entry.game_mode = mode;
    entry.listed = listed;
    // The latency repeats the id, so a finished row, which is compared by its text, can be traced
    // to its player: 3 is zed.
    entry.latency = static_cast<int32_t>(id);
    return entry;
}

TEST(PlayerListRows, OrderSpectatorsNamesAndDecoration) {
    std::unordered_map<Uuid, PlayerListEntry, UuidHash> players;
    // The map has no order of its own, so the order of the rows comes wholly from the sorting. zed
    // leads by list order 5; alex, Bob and Carl follow by name regardless of case; amy, a
    // spectator (mode 3), comes last despite her name; the unlisted player is dropped even with
    // order 9.
    for (PlayerListEntry entry : {player(1, "Bob"), player(2, "alex"), player(3, "zed", 5), player(4, "amy", 0, 3),
                                  player(5, "hidden", 9, 0, false), player(6, "Carl")}) {
        players[entry.uuid] = entry;
    }
    // A display name replaces the whole text of the row, here Carl's.
    players[Uuid{6, 6}].display_name = kSection + "6Koning";
    Scoreboard board;
    scoreboard_apply(board, {team_event("t", kTeamModeCreate, TeamParams{"[T] ", "", 9}, {"Bob"})});
    const std::vector<PlayerListRow> rows = player_list_rows(players, board);
    std::vector<std::string> texts;
    for (const PlayerListRow& row : rows) texts.push_back(row.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"zed", "alex", kSection + "9[T] " + kSection + "9Bob",
                                               kSection + "6Koning", "amy"}));
    EXPECT_TRUE(rows.back().spectator);
    EXPECT_FALSE(rows.front().spectator);
    EXPECT_EQ(rows.front().latency, 3);

    players.clear();
    // Counting from 1000 keeps every name at four digits, so text order equals number order and
    // the rows kept are p1000 to p1079.
    for (uint64_t i = 0; i < 500; ++i) players[Uuid{i, i}] = player(i, "p" + std::to_string(1000 + i));
    const std::vector<PlayerListRow> many = player_list_rows(players, board);
    ASSERT_EQ(many.size(), kPlayerListRowsMax);
    EXPECT_EQ(many.front().text, "p1000");
    EXPECT_EQ(many.back().text, "p1079");
}

// Through the game channel: both tables change at once, and their views follow once
// the frame's messages are drained; a new connection empties them.
TEST(HudTables, ForwardedEventsReachTheViewsAndLeaveEmptiesThem) {
    GameFixture f;
    auto [sender, receiver] = channel_new<GameMessage>();
    // The game takes over the receiving end while the handler holds the sender, so events wait in
    // the channel until the drain below.
    f.game.game_events = std::move(receiver);
    GameEventHandler handler;
    handler.game_channel = sender;
    game_on_session_event(handler, SessionEvent::Scoreboard{{SE::Objective{"o", 0, "Titel", std::nullopt}}});
    game_on_session_event(handler, SessionEvent::Scoreboard{{SE::Display{1, "o"}}});
    for (int i = 0; i < 3; ++i)
        game_on_session_event(handler, SessionEvent::Scoreboard{{SE::Score{"p" + std::to_string(i), "o", i, {}, {}}}});
    game_on_session_event(handler, SessionEvent::BossBar{Uuid{1, 2}, add_bar("Draak", std::nanf(""))});
    // One objective, one display, three scores and one boss bar make six messages. The views are
    // read only after this call, since it brings them up to date.
    EXPECT_EQ(drain_game_events(f.game), 6u);
    ASSERT_TRUE(f.game.server_hud->sidebar);
    EXPECT_EQ(names(f.game.server_hud->sidebar), (std::vector<std::string>{"p2", "p1", "p0"}));
    ASSERT_EQ(f.game.server_hud->boss_bars.size(), 1u);
    // The NaN sent with the bar has become 0 by the time it reaches the view.
    EXPECT_EQ(f.game.server_hud->boss_bars[0].target, 0.0f);

    // Both the tables and the views made from them must be emptied, or the old server's sidebar
    // and bars would carry over to the next connection.
    game_state_new_connection(f.game);
    EXPECT_FALSE(f.game.server_hud->sidebar);
    EXPECT_TRUE(f.game.server_hud->boss_bars.empty());
    EXPECT_TRUE(f.game.scoreboard->objectives.empty());
    EXPECT_TRUE(f.game.boss_bars.empty());
}

}  // namespace scoreboard_test
}  // namespace
