// The game's connection against the scripted server in a child process: the real
// network thread, the game channel drained as the frame loop drains it, ticks on a
// clock the test moves, and every way of giving a connection up, each seen by the
// server as the end of the stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "client/connection.h"
#include "client/game_drain.h"
#include "client/game_tick.h"
#include "client/game_fixture.h"
#include "platform/socket.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "menu/in_game_menu.h"
#include "menu/title_menu.h"
#include "support/test_paths.h"

namespace {

// The step of the test clock in nanoseconds: 50 ms, so 20 steps make one second of game time.
// run_frames adds one step per pass and sleeps for about 1 ms, so game time can run far ahead of
// the wall clock.
constexpr uint64_t kTickNanos = 50'000'000;

// Starts the Python play server in a child process. `scenarios` is a single argument that may hold
// a comma-separated list, such as "hold-play,hold-login" for two connections in a row; `extra`
// goes after the fixed arguments. The result is empty when the start fails, so callers assert it
// before they read the port. Declare the record before the peer: locals are destroyed in reverse
// order, and the file then outlives the process handle.
std::optional<ScriptedPeer> start_scenario(const std::string& scenarios, const ScratchFile& record,
                                           std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {test_source_path("/tests/tools/play_scenarios.py"), scenarios, "--seconds", "20",
                                     "--record", record.path.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return start_peer("python3", std::move(args));
}

// Reads the record afresh on each call, so it can be polled while the server is still writing. The
// match is on plain text, including the space after the colon and the closing quote: "tick" does
// not count an event whose name merely starts with it.
size_t events_in(const ScratchFile& record, const std::string& event) {
    const std::vector<std::string> lines = record.lines();
    return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find("\"event\": \"" + event + "\"") != std::string::npos;
    }));
}

// Polls every 5 ms and returns silently after 20 s, so a caller that depends on the event must
// check the count itself. `count` is the total since the record began, not the number of new
// events. No frame is run while waiting: what the server records here happens without any help
// from the frame loop.
void wait_for_event(const ScratchFile& record, const std::string& event, size_t count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (events_in(record, event) < count && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Frames until `done` holds: drain, then one tick's worth of time; 20 s at most.
template <class Done>
bool run_frames(GameState& game, Done done) {
    // The clock and the tick bookkeeping start anew with every call, so a second call on the same
    // game counts from zero again.
    FrameTiming timing;
    FrameStats stats = frame_stats_new();
    uint64_t now = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before the first drain, so one that already holds returns true
    // without running a frame.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        // Messages are applied before the tick, so the tick works on the state that the server has
        // sent so far.
        drain_game_events(game);
        now += kTickNanos;
        tick_frame_step(game, timing, stats, now);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Compares whole lines, not parts of them: a line with a different port or reason does not count.
bool logged(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

TEST(GameConnection, JoinsFillsTheWorldTicksAndShowsTheKick) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted play server)");
    ScratchFile record;
    std::optional<ScriptedPeer> peer = start_scenario("play-world", record, {"--reason", "bye"});
    ASSERT_TRUE(peer);
    GameFixture f;
    f.game.start_session = nullptr;  // the real network thread
    connect_at_start(f.game, "127.0.0.1", peer->port);
    EXPECT_EQ(f.game.title_menu->screen, (MenuScreen{MenuScreen::Connecting{"127.0.0.1:" + std::to_string(peer->port)}}));
    // Latched on every pass, because the loop ends at the message screen and not at the spawn;
    // whatever the kick does to `spawned` cannot hide that it was once true.
    bool spawned_seen = false;
    ASSERT_TRUE(run_frames(f.game, [&] {
        spawned_seen = spawned_seen || f.game.spawned;
        return f.game.title_menu->screen.is<MenuScreen::Message>();
    })) << testing::PrintToString(f.log);
    EXPECT_EQ(peer->wait(), 0);
    EXPECT_TRUE(spawned_seen);

    EXPECT_EQ(f.log[0], "Verbinden met 127.0.0.1:" + std::to_string(peer->port) + " als tester ...");
    for (const char* line : {"Ingelogd als tester", "Spelmodus: creative",
                             "Nieuwe wereld (laagste y en hoogte: Some((-64, 384)))", "Gespawnd op 8.5 / 65.0 / 8.5",
                             "Verbinding gesloten door de server: bye"}) {
        EXPECT_TRUE(logged(f.log, line)) << line << "\n" << testing::PrintToString(f.log);
    }
    // After a spawn the title says the connection was broken. A kick before it gives the title
    // "Kan geen verbinding maken met de server", as the early kick test below expects.
    EXPECT_EQ(f.game.title_menu->screen, (MenuScreen{MenuScreen::Message{"Verbinding verbroken", "bye"}}));
    EXPECT_EQ(f.game.window_title_extra, " | Verbinding gesloten door de server: bye");
    // The scenario checked every report byte for byte; here, that it got to the end.
    EXPECT_EQ(events_in(record, "scenario_ok"), 1u) << testing::PrintToString(record.lines());
    EXPECT_EQ(events_in(record, "keep_alive_answer"), 2u);
    // A lower bound, since the number of frames run before the kick is drained varies with timing;
    // the keep-alive answers above are counted exactly.
    EXPECT_GE(events_in(record, "tick"), 45u);
}

TEST(GameConnection, ChunksOfTheJoinReachTheWorld) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted play server)");
    ScratchFile record;
    std::optional<ScriptedPeer> peer = start_scenario("hold-play", record);
    ASSERT_TRUE(peer);
    GameFixture f;
    f.game.start_session = nullptr;
    start_connection(f.game, "127.0.0.1", peer->port);
    ASSERT_TRUE(run_frames(f.game, [&] { return f.game.spawned; }));
    struct Cell {
        int32_t x, y, z;
        uint16_t state;
    };
    // The cells cover several chunks and both signs. For example x -13, z 21 is chunk (-1, 1) at
    // local (3, 5), as -13 = -16 + 3 and 21 = 16 + 5: the same local place as the first cell.
    // Rounding towards zero would look in chunk 0 instead. The fourth cell lies on the lowest
    // layer, y -64.
    for (const Cell& c : {Cell{3, 65, 5, 1}, Cell{-13, 65, 21, 1}, Cell{0, 64, 0, 9}, Cell{-16, -64, 20, 1},
                          Cell{5, 100, 5, 0}, Cell{3, 66, 5, 0}}) {
        EXPECT_EQ(world_get_block(f.game.world, c.x, c.y, c.z), c.state) << c.x << " " << c.y << " " << c.z;
    }
    // x 40 falls in chunk 2 (32 to 47), which the world does not hold. That must give no value,
    // which differs from the state 0 of an empty cell in a loaded chunk.
    EXPECT_FALSE(world_get_block(f.game.world, 40, 64, 0).has_value());
    EXPECT_EQ(f.game.world.dimension, (DimensionHeight{-64, 384}));
    // Leaving is what ends the held scenario, so it has to come before the wait for the child
    // process.
    ASSERT_TRUE(lifecycle_ui_action(f.game, UiAction{UiAction::kLeave, 0}));
    EXPECT_EQ(peer->wait(), 0);
    EXPECT_EQ(events_in(record, "end_of_stream"), 1u);
}

// The order counts: ZARN_GIVE_UP_ONLY and the trace message use these values as numbers, from 0
// for Leave to 4 for Quit.
enum class GiveUp { Leave, CancelInLogin, Reconnect, NewConnect, Quit };

TEST(GameConnection, EveryWayOfGivingUpEndsTheStreamAndKeepsTheOldSessionOut) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted play server)");
    std::vector<GiveUp> ways = {GiveUp::Leave, GiveUp::CancelInLogin, GiveUp::Reconnect, GiveUp::NewConnect,
                                GiveUp::Quit};
    // Narrows the loop to one way: "3" runs NewConnect alone.
    if (const char* only = std::getenv("ZARN_GIVE_UP_ONLY")) ways = {GiveUp(std::atoi(only))};
    for (GiveUp way : ways) {
        SCOPED_TRACE(int(way));
        // These two ways open a second connection to the same peer, so the server is given a
        // second scenario, which holds that connection in the login.
        const bool again = way == GiveUp::Reconnect || way == GiveUp::NewConnect;
        const bool in_login = way == GiveUp::CancelInLogin;
        ScratchFile record;
        std::optional<ScriptedPeer> peer =
            start_scenario(in_login ? "hold-login" : again ? "hold-play,hold-login" : "hold-play", record);
        ASSERT_TRUE(peer);
        GameFixture f;
        f.game.start_session = nullptr;
        start_connection(f.game, "127.0.0.1", peer->port);
        if (in_login) {
            // Cancelling before the server has the login start would test a different moment, so
            // the request waits for that event.
            wait_for_event(record, "login_start", 1);
            f.game.menu_requests.push_back(MenuRequest{MenuRequest::CancelConnect{}});
            ASSERT_TRUE(lifecycle_menu_requests(f.game));
        } else {
            ASSERT_TRUE(run_frames(f.game, [&] { return f.game.spawned; }));
            switch (way) {
                case GiveUp::Leave:
                    ASSERT_TRUE(lifecycle_ui_action(f.game, UiAction{UiAction::kLeave, 0}));
                    EXPECT_TRUE(f.game.title_menu->screen.is<MenuScreen::Multiplayer>());
                    EXPECT_TRUE(logged(f.log, "Server verlaten."));
                    break;
                case GiveUp::Reconnect:
                    ASSERT_TRUE(lifecycle_ui_action(f.game, UiAction{UiAction::kReconnect, 0}));
                    break;
                case GiveUp::NewConnect:
                    f.game.menu_requests.push_back(
                        MenuRequest{MenuRequest::Connect{"127.0.0.1:" + std::to_string(peer->port)}});
                    ASSERT_TRUE(lifecycle_menu_requests(f.game));
                    break;
                default:
                    // Quit is the one way here whose action returns false; the others return true.
                    EXPECT_FALSE(lifecycle_ui_action(f.game, UiAction{UiAction::kQuit, 0}));
                    break;
            }
        }
        // The server sees the first connection end without the game doing anything more.
        wait_for_event(record, "end_of_stream", 1);
        EXPECT_EQ(events_in(record, "end_of_stream"), 1u);
        EXPECT_FALSE(f.game.play_sender.has_value());
        // Nothing of the old session arrives: its closing message went to a channel
        // nobody reads. A new connection's channel holds nothing of the old one.
        drain_game_events(f.game);
        EXPECT_FALSE(logged(f.log, "Verbinding verbroken: failed to fill whole buffer")) << testing::PrintToString(f.log);
        // Wider than the check before it: it catches both "Verbinding verbroken" and "Verbinding
        // gesloten". The new connection's own lines start with "Verbinden" or "Opnieuw" and pass.
        EXPECT_TRUE(std::none_of(f.log.begin(), f.log.end(),
                                 [](const std::string& l) { return l.starts_with("Verbinding "); }))
            << testing::PrintToString(f.log);
        if (again) {
            EXPECT_TRUE(logged(f.log, way == GiveUp::Reconnect
                                          ? "Opnieuw verbinden met 127.0.0.1:" + std::to_string(peer->port) + " ..."
                                          : "Verbinden met 127.0.0.1:" + std::to_string(peer->port) + " als tester ..."));
            // The second connection, once the server has its login start, is given up too.
            wait_for_event(record, "login_start", 2);
            // The second connection is still in its login, so it is cancelled by the menu request
            // and not by the leave action.
            f.game.menu_requests.push_back(MenuRequest{MenuRequest::CancelConnect{}});
            ASSERT_TRUE(lifecycle_menu_requests(f.game));
        }
        EXPECT_EQ(peer->wait(), 0);
        EXPECT_EQ(events_in(record, "end_of_stream"), again ? 2u : 1u);
    }
}

TEST(GameConnection, ASecondServerStartsFromAFreshSession) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted play server)");
    ScratchFile first_record, second_record;
    std::optional<ScriptedPeer> first = start_scenario("hold-play", first_record);
    std::optional<ScriptedPeer> second = start_scenario("hold-play", second_record);
    ASSERT_TRUE(first && second);
    GameFixture f;
    f.game.start_session = nullptr;
    start_connection(f.game, "127.0.0.1", first->port);
    ASSERT_TRUE(run_frames(f.game, [&] { return f.game.spawned; }));
    // The first server's session leaves its marks everywhere.
    GameState& g = f.game;
    // Values unlike those of a new session, so that a field the reset forgets shows up below. The
    // first group goes through apply_game_message, as server news does; the rest is written
    // straight into the state.
    apply_game_message(g, GameMessage{GameMessage::PermissionLevel{4}});
    apply_game_message(g, GameMessage{GameMessage::Health{3.0f, 7, 1.0f}});
    apply_game_message(g, GameMessage{GameMessage::Attributes{{{1, 12.0}, {23, 40.0}, {24, 3.0}}}});
    ItemStack stack;
    stack.empty = false, stack.item_id = 5, stack.count = 2;
    apply_game_message(g, GameMessage{GameMessage::ContainerSlot{0, 9, 36, stack}});
    apply_game_message(g, GameMessage{GameMessage::HeldSlot{4}});
    apply_game_message(g, GameMessage{GameMessage::GameModeChanged{0}});
    g.use_sequence = 17;
    g.block_predictions[BlockPosition{1, 2, 3}] = BlockPrediction{17, 1};
    g.mining = MiningState{true, BlockPosition{1, 2, 3}, Direction::Up, true, 5, 0.5f, 3, {{7, BreakingReport{{1, 2, 3}, 4}}}};
    g.digging_actions.push_back(DiggingAction{});
    g.setback_log_count = 3;
    g.report.ticks_since_position = 12;

    // An untouched state supplies the expected defaults, so most checks need not spell them out.
    const GameState fresh = game_state_new(nullptr, ChannelSender<MeshJob>(), "tester");
    // Called while the first connection is still open. The checks that follow run before any frame
    // is drained, so what they see comes from the reset alone and not from the second server's
    // messages.
    start_connection(g, "127.0.0.1", second->port);
    EXPECT_EQ(g.permission_level, fresh.permission_level);
    EXPECT_EQ(g.server_hud->health, fresh.server_hud->health);
    EXPECT_EQ(g.server_hud->food, fresh.server_hud->food);
    EXPECT_EQ(g.server_hud->saturation, fresh.server_hud->saturation);
    EXPECT_EQ(g.server_hud->max_health, fresh.server_hud->max_health);
    EXPECT_EQ(g.server_hud->armor, fresh.server_hud->armor);
    EXPECT_EQ(g.mining_attributes.efficiency, fresh.mining_attributes.efficiency);
    EXPECT_TRUE(std::all_of(g.server_hud->inventory.begin(), g.server_hud->inventory.end(), [](const ItemStack& s) { return s.empty; }));
    EXPECT_EQ(g.server_hud->inventory_state_id, 0);
    EXPECT_EQ(g.server_hud->selected_slot, fresh.server_hud->selected_slot);
    EXPECT_EQ(g.game_mode, fresh.game_mode);
    EXPECT_EQ(g.previous_game_mode_known, fresh.previous_game_mode_known);
    EXPECT_EQ(g.use_sequence, 0);
    EXPECT_TRUE(g.block_predictions.empty());
    EXPECT_FALSE(g.mining.active);
    EXPECT_EQ(g.mining.delay, 0);
    EXPECT_TRUE(g.mining.breakers.empty());
    EXPECT_TRUE(g.digging_actions.empty());
    EXPECT_EQ(g.setback_log_count, 0u);
    EXPECT_EQ(g.report.ticks_since_position, 0);
    EXPECT_FALSE(g.in_game || g.spawned || g.play_sender);
    // The second server's spawn is a first spawn, with what it says and nothing else.
    ASSERT_TRUE(run_frames(g, [&] { return g.spawned; }));
    // Not the 4 and the 3.0 left by the first session.
    EXPECT_EQ(g.permission_level, 0);
    EXPECT_EQ(g.server_hud->health, 20.0f);
    EXPECT_TRUE(logged(f.log, "Verbinden met 127.0.0.1:" + std::to_string(second->port) + " als tester ..."));
    // Ends the second stream before the waits; the first one already ended when the second
    // connection started.
    abandon_connection(g);
    EXPECT_EQ(first->wait(), 0);
    EXPECT_EQ(second->wait(), 0);
}

TEST(GameConnection, RefusedAndEarlyKickedConnectionsShowWhy) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted play server)");
    {
        ScratchFile record;
        std::optional<ScriptedPeer> peer = start_scenario("play-kick-early", record, {"--reason", "bye"});
        ASSERT_TRUE(peer);
        GameFixture f;
        f.game.start_session = nullptr;
        start_connection(f.game, "127.0.0.1", peer->port);
        ASSERT_TRUE(run_frames(f.game, [&] { return f.game.title_menu->screen.is<MenuScreen::Message>(); }));
        EXPECT_EQ(f.game.title_menu->screen,
                  (MenuScreen{MenuScreen::Message{"Kan geen verbinding maken met de server", "bye"}}));
        peer->wait();
    }
    {
        // Held, never listening: a port closed again could be taken by a program beside this one.
        Socket refusing = MUST(socket_bind_loopback(0));
        // Binding to port 0 lets the system pick a free port, which is read back here. The socket
        // lives to the end of the block and keeps that port taken.
        const uint16_t port = MUST(socket_local_port(refusing));
        GameFixture f;
        f.game.start_session = nullptr;
        start_connection(f.game, "127.0.0.1", port);
        ASSERT_TRUE(run_frames(f.game, [&] { return f.game.title_menu->screen.is<MenuScreen::Message>(); }));
        const MenuScreen::Message* message = f.game.title_menu->screen.get<MenuScreen::Message>();
        EXPECT_EQ(message->title, "Kan geen verbinding maken met de server");
        // Only the start is compared, because the rest is the error's own text, which can differ
        // between systems.
        EXPECT_TRUE(message->text.starts_with("Verbinding verbroken: ")) << message->text;
    }
    {
        GameFixture f;
        // 99999 is above 65535, the highest port. The fixture's own session starter is left in
        // place here, so `senders` can show that none was started.
        f.game.menu_requests.push_back(MenuRequest{MenuRequest::Connect{"host:99999"}});
        ASSERT_TRUE(lifecycle_menu_requests(f.game));
        EXPECT_EQ(f.game.title_menu->screen,
                  (MenuScreen{MenuScreen::Message{"Kan geen verbinding maken met de server", "ongeldige poort: 99999"}}));
        EXPECT_TRUE(f.senders.empty());  // no thread started
    }
}

// The options request opens the options page over the title menu, marked as opened
// from there, and keeps the title menu's screen for when it closes.
TEST(ConnectionLifecycle, TheOptionsRequestOpensTheOptionsPageOverTheTitleMenu) {
    const MenuScreen loading{MenuScreen::Progress{"Wereld laden", "Server starten..."}};
    GameFixture f;
    f.game.title_menu->screen = loading;
    // Not zero, so that the reset to the top of the page is visible.
    f.game.in_game_menu->scroll = 40;
    f.game.menu_requests.push_back(MenuRequest{MenuRequest::Options{}});
    EXPECT_TRUE(lifecycle_menu_requests(f.game));
    EXPECT_EQ(f.game.in_game_menu->page, InGamePage::Options);
    EXPECT_TRUE(f.game.in_game_menu->options_from_title);
    EXPECT_EQ(f.game.in_game_menu->scroll, 0);
    EXPECT_EQ(f.game.title_menu->screen, loading);
}

}  // namespace
