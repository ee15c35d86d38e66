// The frame loop against a clock and a window that the test drives: the order of a
// frame, the ways out, the tick accumulator, the pacing and the start-up settings.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>

#include <algorithm>

#include "client/connection.h"
#include "client/frame_loop.h"
#include "client/game_fixture.h"
#include "client/held_server.h"
#include "support/ui_quads.h"
#include "ui/sprite_atlas.h"
#include "menu/title_menu.h"
#include "client/addon_steps.h"

namespace {
namespace frame_loop_test {

constexpr uint64_t kMs = 1'000'000;

// A clock that moves only when slept on or spun, and records what the loop asked.
struct FakeWorld {
    uint64_t now = 10'000 * kMs;
    uint64_t spin_step = 100'000;  // each pause hint costs 0.1 ms
    std::vector<uint64_t> sleeps;
    uint32_t spins = 0;
    std::deque<std::vector<WindowEvent>> event_batches;
    std::vector<std::string> calls;
    std::vector<GameOptions> saved;
    bool fullscreen = false;
    std::vector<int> intervals;
    uint64_t draw_cost = 0;  // how long drawing a frame takes

    FrameIo io() {
        FrameIo io;
        io.clock.now_nanos = [this] { return now; };
        io.clock.sleep_nanos = [this](uint64_t nanos) {
            sleeps.push_back(nanos);
            now += nanos;
        };
        io.clock.pause = [this] {
            ++spins;
            now += spin_step;
        };
        io.pump_events = [this](std::vector<WindowEvent>& events) {
            calls.push_back("pump");
            if (event_batches.empty()) return;
            events.insert(events.end(), event_batches.front().begin(), event_batches.front().end());
            event_batches.pop_front();
        };
        io.client_size = [] { return std::pair<uint32_t, uint32_t>(1280, 720); };
        io.draw_title_backdrop = [this](uint32_t, uint32_t) {
            calls.push_back("draw");
            now += draw_cost;
        };
        io.present = [this] { calls.push_back("present"); };
        io.set_title = [this](std::string_view title) { calls.push_back("title " + std::string(title)); };
        io.set_swap_interval = [this](int interval) { intervals.push_back(interval); };
        io.is_fullscreen = [this] { return fullscreen; };
        io.toggle_fullscreen = [this] {
            calls.push_back("toggle");
            fullscreen = !fullscreen;
        };
        io.save_options = [this](const GameOptions& options) { saved.push_back(options); };
        return io;
    }
};

FrameState fresh_state(const FakeWorld& world) {
    FrameState state;
    state.stats_timer = world.now - 1000 * kMs;
    state.timing.previous_instant = world.now;
    return state;
}

WindowEvent key(uint32_t vk) { return WindowEvent::plain(WindowEventTag::Key, 1, vk); }

TEST(FrameLoop, CloseEndsTheFrameAtOnce) {
    FakeWorld world;
    world.event_batches.push_back({key(87), WindowEvent::plain(WindowEventTag::Close),
                                   WindowEvent::plain(WindowEventTag::Focus, 0)});
    FrameIo io = world.io();
    FrameState state = fresh_state(world);
    state.pending_ui_actions.push_back(UiAction::setting(setting_id::kFullscreen));
    EXPECT_EQ(frame_run(state, io), FrameEnd::Close);
    EXPECT_EQ(world.calls, std::vector<std::string>{"pump"});
    EXPECT_TRUE(state.focused);          // the focus loss after the Close was not handled
    EXPECT_TRUE(world.saved.empty());    // nor the queued action
}

TEST(FrameLoop, AFrameRunsItsPhasesInOrderAndRefreshesTheTitleTwiceASecond) {
    FakeWorld world;
    world.draw_cost = 100 * kMs;
    FrameIo io = world.io();
    FrameState state = fresh_state(world);
    state.timing.previous_instant = world.now - 100 * kMs;  // start-up took as long as a frame
    for (int i = 0; i < 6; ++i) ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
    std::vector<std::string> titles;
    for (const std::string& call : world.calls) {
        if (call.starts_with("title")) titles.push_back(call);
    }
    EXPECT_EQ(std::vector<std::string>(world.calls.begin(), world.calls.begin() + 4),
              (std::vector<std::string>{"pump", "title Zarn Client | 10 fps", "draw", "present"}));
    // Frames of 0.1 s: statistics at frame 1 (due at once), then every fifth frame.
    EXPECT_EQ(titles, (std::vector<std::string>{"title Zarn Client | 10 fps", "title Zarn Client | 10 fps"}));
}

TEST(FrameLoop, AStallIsRecordedWholeButFeedsTheTicksOnlyATenthOfASecond) {
    FakeWorld world;
    FrameIo io = world.io();
    FrameState state = fresh_state(world);
    state.spawned = true;
    world.now += 2000 * kMs;
    state.stats_timer = world.now;  // no statistics refresh in this frame, so the sample stays
    ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
    ASSERT_EQ(state.stats.samples.size(), 1u);
    EXPECT_FLOAT_EQ(state.stats.samples[0], 2.0f);
    EXPECT_FLOAT_EQ(state.timing.frame_delta, 0.1f);
    EXPECT_NEAR(state.timing.tick_accumulator, 0.0f, 1e-6f);  // two ticks took it all
}

TEST(FrameLoop, TicksFollowTheAccumulator) {
    struct Case {
        bool spawned;
        std::vector<uint64_t> frame_ms;
        std::vector<uint32_t> ticks;
    };
    const Case cases[] = {
        {true, {2000}, {2}},
        {true, {30, 30, 30, 30}, {0, 1, 0, 1}},
        {true, {0, 25, 25}, {0, 0, 1}},
        {false, {2000, 70, 30}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        FrameTiming timing;
        FrameStats stats = frame_stats_new();
        uint64_t now = 0;
        std::vector<uint32_t> ticks;
        for (uint64_t ms : c.frame_ms) {
            now += ms * kMs;
            ticks.push_back(frame_advance(timing, stats, now, c.spawned));
            EXPECT_LT(timing.tick_accumulator, 0.05f);
            EXPECT_GE(timing.partial_tick, 0.0f);
            EXPECT_LT(timing.partial_tick, 1.0f);
        }
        EXPECT_EQ(ticks, c.ticks) << c.frame_ms.size();
    }
    // A clock that goes back counts as no time.
    FrameTiming timing;
    timing.previous_instant = 5 * kMs;
    FrameStats stats = frame_stats_new();
    frame_advance(timing, stats, 1 * kMs, true);
    EXPECT_EQ(stats.samples.back(), 0.0f);
}

TEST(FramePacing, WaitsForTheLimitSleepingWhileMoreThanOneAndAHalfMillisecondsRemain) {
    FakeWorld world;
    FrameIo io = world.io();
    const uint64_t start = world.now;
    world.now += 5 * kMs;  // the frame itself took 5 ms
    frame_pace(io.clock, start, true, 60);
    const uint64_t target = start + 16'666'666;
    EXPECT_GE(world.now, target);
    EXPECT_LT(world.now, target + world.spin_step);
    // One sleep to 1 ms before the target, then spins for the rest.
    ASSERT_EQ(world.sleeps.size(), 1u);
    EXPECT_EQ(world.sleeps[0], target - (start + 5 * kMs) - 1 * kMs);
    EXPECT_EQ(world.spins, 10u);
}

TEST(FramePacing, NoWaitPastTheTargetOrWithoutALimitAndThirtyMillisecondsUnfocused) {
    struct Case {
        bool focused;
        uint32_t limit;
        uint64_t frame_ms;
        std::vector<uint64_t> sleeps;
    };
    const Case cases[] = {
        {true, 60, 20, {}},        // the frame took longer than 1/60 s
        {true, 0, 1, {}},          // no limit
        {false, 0, 1, {30 * kMs}},
        {false, 1000, 1, {30 * kMs}},
        {false, 30, 50, {30 * kMs}},
    };
    for (const Case& c : cases) {
        FakeWorld world;
        FrameIo io = world.io();
        const uint64_t start = world.now;
        world.now += c.frame_ms * kMs;
        frame_pace(io.clock, start, c.focused, c.limit);
        EXPECT_EQ(world.sleeps, c.sleeps) << c.focused << " " << c.limit;
        EXPECT_EQ(world.spins, 0u);
    }
}

TEST(FrameLoop, ConsecutiveFramesWithALimitStartAtLeastOnePeriodApart) {
    FakeWorld world;
    FrameIo io = world.io();
    FrameState state = fresh_state(world);
    state.options.fps_limit = 60;
    std::vector<uint64_t> starts;
    io.client_size = [&] {
        starts.push_back(world.now);
        return std::pair<uint32_t, uint32_t>(1280, 720);
    };
    for (int i = 0; i < 5; ++i) frame_run(state, io);
    for (size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 16'666'666u);
}

TEST(FrameLoop, FocusLossSlowsTheLoopAndStartUpSettingsApplyAndSaveEachTime) {
    FakeWorld world;
    world.event_batches.push_back({WindowEvent::plain(WindowEventTag::Focus, 0)});
    FrameIo io = world.io();
    GameFixture f;
    FrameState state = fresh_state(world);
    state.game = &f.game;
    state.options.render_distance = 20;
    state.options.gui_scale = 3;
    state.options.vsync = true;
    state.options.smooth_light = true;
    state.options.fullscreen = true;
    for (uint8_t id : {setting_id::kRenderDistance, setting_id::kVsync, setting_id::kSmoothLight,
                       setting_id::kFullscreen, setting_id::kGuiScale}) {
        state.pending_ui_actions.push_back(UiAction::setting(id));
    }
    ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
    EXPECT_FALSE(state.focused);
    EXPECT_EQ(world.sleeps, std::vector<uint64_t>{30 * kMs});
    EXPECT_EQ(world.saved.size(), 5u);
    EXPECT_EQ(f.game.view_distance, 20);
    EXPECT_EQ(f.game.gui.gui_scale, 3);
    EXPECT_EQ(f.game.title_menu->gui_scale, 3);
    EXPECT_TRUE(f.game.world.smooth_light);
    EXPECT_EQ(world.intervals, std::vector<int>{1});
    EXPECT_TRUE(world.fullscreen);
    // Fullscreen toggles only when the window differs from the option.
    state.pending_ui_actions.push_back(UiAction::setting(setting_id::kFullscreen));
    frame_run(state, io);
    EXPECT_EQ(std::count(world.calls.begin(), world.calls.end(), "toggle"), 1);
    EXPECT_TRUE(state.pending_ui_actions.empty());
}

TEST(FrameLoop, ALanguageChangeAddsOneChatLineNamingTheNewLanguage) {
    FakeWorld world;
    FrameIo io = world.io();
    GameFixture f;
    FrameState state = fresh_state(world);
    state.game = &f.game;
    for (const char* code : {"nl_nl", "en_us"}) {
        state.options.language = code;
        apply_setting_change(state, io, setting_id::kLanguage);
    }
    std::vector<std::string> lines;
    for (const ChatLine& line : f.game.gui.chat.lines) lines.push_back(line.text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Nederlands"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("English"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[0].find("%s"), std::string::npos);
    EXPECT_EQ(world.saved.size(), 2u);
}

TEST(FrameLoop, QuitSavesTheOptionsAndEndsTheLoop) {
    FakeWorld world;
    FrameIo io = world.io();
    FrameState state = fresh_state(world);
    state.pending_ui_actions = {UiAction{UiAction::kQuit, 0}, UiAction::setting(setting_id::kFov)};
    EXPECT_EQ(frame_run(state, io), FrameEnd::Quit);
    EXPECT_EQ(world.saved.size(), 1u);
    EXPECT_EQ(std::count(world.calls.begin(), world.calls.end(), "present"), 0);
}

TEST(FrameLoop, TitleShowsWholeFramesPerSecond) {
    EXPECT_EQ(window_title_for(59.6f, ""), "Zarn Client | 60 fps");
    EXPECT_EQ(window_title_for(0.0f, " - verbinding kwijt"), "Zarn Client | 0 fps - verbinding kwijt");
}

// The title menu's ping results reach its rows through the frame: each frame takes
// what the ping threads sent.
TEST(FrameLoop, FramesDrainTheServerPings) {
    FakeWorld world;
    FrameIo io = world.io();
    GameFixture f;
    FrameState state = fresh_state(world);
    state.game = &f.game;
    *f.game.title_menu = title_menu_new({}, "servers-that-are-not-there.json", [](const std::string&) {
        return std::optional<PingResult>(PingResult{"Hallo", "26.3", 1, 10, 20, true});
    });
    f.game.title_menu->servers = {{"a", "a.example"}};
    title_menu_set_screen(*f.game.title_menu, MenuScreen{MenuScreen::Multiplayer{}});
    bool done = false;
    for (int i = 0; i < 2000 && !done; ++i) {
        ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
        done = std::holds_alternative<PingState::Done>(f.game.title_menu->pings.at("a.example").value);
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(done);
}

// The local server's readiness and the connect it asks for happen in one frame.
TEST(FrameLoop, ALocalServerThatIsReadyIsJoinedInTheSameFrame) {
    FakeWorld world;
    FrameIo io = world.io();
    GameFixture f;
    FrameState state = fresh_state(world);
    state.game = &f.game;
    f.game.title_menu->screen = MenuScreen{MenuScreen::Progress{"Wereld laden", "Server starten..."}};
    HeldServer held = hold_fake_server(f.game);
    held.events.send(LocalServerEvent{LocalServerEvent::Kind::Ready, "", 40123});
    ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
    ASSERT_EQ(f.senders.size(), 1u);
    ASSERT_TRUE(f.game.last_server);
    EXPECT_EQ(f.game.last_server->port, 40123);
}

// A connection started and the server's first position waiting; the next frame spawns.
void join_at_start(GameFixture& f, FrameState& state) {
    state.game = &f.game;
    connect_at_start(f.game, "127.0.0.1", 25565);
    f.senders.back().send(GameMessage{GameMessage::PlayerPosition{0.5, 70, 0.5, 0, 0}});
}

// With a game: the frame drains the channel, draws the sky while in a world and the
// title backdrop again after the kick, whose text ends the window title.
TEST(FrameLoop, GameFramesShowTheWorldThenTheKick) {
    FakeWorld world;
    FrameIo io = world.io();
    io.draw_world_backdrop = [&world](uint32_t, uint32_t) { world.calls.push_back("sky"); };
    GameFixture f;
    FrameState state = fresh_state(world);
    join_at_start(f, state);
    ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
    EXPECT_TRUE(state.spawned);
    EXPECT_NE(std::find(world.calls.begin(), world.calls.end(), "sky"), world.calls.end());
    world.calls.clear();
    f.senders.back().send(GameMessage{GameMessage::Disconnected{"Verbinding gesloten door de server: bye"}});
    world.now += 600 * kMs;  // the title is refreshed twice a second
    ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
    EXPECT_NE(std::find(world.calls.begin(), world.calls.end(), "draw"), world.calls.end());
    const auto title = std::find_if(world.calls.begin(), world.calls.end(),
                                    [](const std::string& c) { return c.starts_with("title "); });
    ASSERT_NE(title, world.calls.end());
    EXPECT_TRUE(title->ends_with(" fps | Verbinding gesloten door de server: bye")) << *title;
    // Quit gives the connection up (its shutdown handle) and saves the options.
    state.pending_ui_actions.push_back(UiAction{UiAction::kQuit, 0});
    connect_at_start(f.game, "127.0.0.1", 25565);
    EXPECT_EQ(frame_run(state, io), FrameEnd::Quit);
    EXPECT_TRUE(connection_abandoned(*f.shutdowns.back()));
    EXPECT_EQ(world.saved.size(), 1u);
}

// The frame's events reach the game before the interface actions and the tick: a held
// W moves the tick's input, the mouse turns the camera, and F6's option applies and
// is saved in the same frame.
TEST(FrameLoop, EventsReachTheGameBeforeTheActionsAndTheTick) {
    FakeWorld world;
    FrameIo io = world.io();
    GameFixture f;
    FrameState state = fresh_state(world);
    join_at_start(f, state);
    ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
    ASSERT_TRUE(f.game.mouse_grabbed);
    world.event_batches.push_back({WindowEvent::plain(WindowEventTag::Key, 1, 87),
                                   WindowEvent::floats(WindowEventTag::RawMouse, 100, 0), key(117)});
    world.now += 60 * kMs;
    const size_t saves = world.saved.size();
    ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
    EXPECT_TRUE(f.game.input.held_keys[87]);
    EXPECT_EQ(f.game.movement_input.forward, 1.0);
    EXPECT_NEAR(f.game.yaw, 12.0f, 1e-4);
    EXPECT_EQ(chat_texts(f.game).back(), "Zachte belichting: aan (F6)");
    EXPECT_TRUE(f.game.world.smooth_light);
    EXPECT_EQ(world.saved.size(), saves + 1);
}

// The end of a frame in a world: the target is made ready before anything is drawn,
// the screenshot holds the finished frame (the crosshair layer included) and is read
// from where the frame went, then the GPU timing closes and the frame is shown. The
// vsync option reaches the presenter too.
TEST(FrameLoop, TheTargetIsPreparedBeforeDrawingAndTheScreenshotTakenBeforeThePresent) {
    FakeWorld world;
    FrameIo io = world.io();
    io.draw_world_backdrop = [&world](uint32_t, uint32_t) { world.calls.push_back("sky"); };
    io.draw_crosshair_layer = [&world](uint32_t, uint32_t) { world.calls.push_back("crosshair"); };
    io.close_gpu_frame = [&world] { world.calls.push_back("stamp"); };
    io.prepare_target = [&world](uint32_t width, uint32_t height) {
        world.calls.push_back("prepare " + std::to_string(width) + "x" + std::to_string(height));
        return true;
    };
    io.capture_screenshot = [&world](uint32_t width, uint32_t height, bool presented_by_dxgi) {
        world.calls.push_back("screenshot " + std::to_string(width) + "x" + std::to_string(height) +
                              (presented_by_dxgi ? " dxgi" : " gl"));
    };
    std::vector<bool> presenter_vsync;
    io.set_presenter_vsync = [&presenter_vsync](bool vsync) { presenter_vsync.push_back(vsync); };
    GameFixture f;
    FrameState state = fresh_state(world);
    join_at_start(f, state);
    f.game.input.screenshot_requested = true;
    state.options.vsync = true;
    state.pending_ui_actions.push_back(UiAction::setting(setting_id::kVsync));
    ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
    std::vector<std::string> end_of_frame;
    for (const std::string& call : world.calls) {
        if (call != "pump" && !call.starts_with("title ")) end_of_frame.push_back(call);
    }
    EXPECT_EQ(end_of_frame, (std::vector<std::string>{"prepare 1280x720", "sky", "crosshair",
                                                      "screenshot 1280x720 dxgi", "stamp", "present"}));
    EXPECT_FALSE(f.game.input.screenshot_requested) << "one screenshot per request";
    EXPECT_EQ(presenter_vsync, std::vector<bool>{true});

    world.calls.clear();
    world.now += 20 * kMs;
    ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
    EXPECT_EQ(std::count_if(world.calls.begin(), world.calls.end(),
                            [](const std::string& c) { return c.starts_with("screenshot"); }),
              0);
}

// The interface list is built, uploaded and drawn in every frame of a world, whether
// anything changed or not: no change has to ask for it.
TEST(FrameLoop, TheInterfaceIsBuiltEveryFrame) {
    FakeWorld world;
    FrameIo io = world.io();
    uint32_t uploads = 0, draws = 0;
    io.upload_interface = [&uploads] { ++uploads; };
    io.draw_interface = [&draws](uint32_t, uint32_t) { ++draws; };
    GameFixture f;
    FrameState state = fresh_state(world);
    UiDrawList list = ui_draw_list_from_atlas(sprite_atlas_build({}));
    state.interface_list = &list;
    join_at_start(f, state);
    ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
    EXPECT_EQ(state.interface.rebuilds, 1u);
    for (uint32_t i = 0; i < 5; ++i) {
        world.now += 50 * kMs;
        ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
    }
    EXPECT_EQ(state.interface.rebuilds, 6u);
    EXPECT_EQ(uploads, 6u);
    EXPECT_EQ(draws, 6u);
    // A message shows in the very next frame's list.
    f.senders.back().send(GameMessage{GameMessage::ActionBar{"hallo"}});
    world.now += 50 * kMs;
    ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
    EXPECT_EQ(state.interface.rebuilds, 7u);
    EXPECT_TRUE(state.game->server_hud->action_bar.has_value());
}

// Twice a second the spans of the frames since the last refresh become the performance
// line, averaged per frame, with the world renderer's GPU times.
TEST(FrameLoop, ThePerformanceLineAveragesTheFrameSpansTwiceASecond) {
    FakeWorld world;
    FrameIo io = world.io();
    // The skin intake is outside the game span, the entity passes are all of it.
    io.take_in_skins = [&world] { world.now += 5 * kMs; };
    io.prepare_entities = [&world](uint32_t, uint32_t) { world.now += 3 * kMs; };
    io.draw_world_backdrop = [&world](uint32_t, uint32_t) { world.now += 4 * kMs; };
    io.draw_interface = [&world](uint32_t, uint32_t) { world.now += 1 * kMs; };
    io.present = [&world] { world.now += 2 * kMs; };
    io.gpu_times = [] {
        GpuFrameTimes times;
        times.total_ms = 3.5f;
        for (size_t i = 0; i < times.pass_ms.size(); ++i) times.pass_ms[i] = static_cast<float>(i) / 4;
        return times;
    };
    GameFixture f;
    FrameState state = fresh_state(world);
    join_at_start(f, state);
    ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
    EXPECT_EQ(state.performance_line, "");  // refreshed before any frame was counted
    const uint64_t first_refresh = state.stats_timer;
    while (state.stats_timer == first_refresh) ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
    EXPECT_EQ(state.performance_line,
              "Zarn: CPU 13.00 ms (spel 3.00, wereld 4.00, interface 1.00), wachten 2.00 ms, GPU 3.50 ms\n"
              "GPU: lucht 0.00, dicht 0.25, gaten 0.50, modellen 0.75, entities 1.00, water 1.25, effecten 1.50, "
              "weer 1.75, interface 2.00");
    // Counting starts again after the refresh, with the whole of the refreshing frame:
    // its entity passes ran before the refresh but count in the next average.
    EXPECT_EQ(state.spans.frames, 1u);
    EXPECT_NEAR(state.spans.game, 0.003, 1e-9);
    EXPECT_NEAR(state.spans.world, 0.004, 1e-9);
}

// F3 turns the debug overlay on: the next rebuild draws its panels and the axes take
// the crosshair's place; F3 again takes both away. Without game files the text comes
// in the fallback font.
TEST(FrameLoop, F3ShowsTheDebugOverlayAndHidesItAgain) {
    FakeWorld world;
    FrameIo io = world.io();
    GameFixture f;
    FrameState state = fresh_state(world);
    UiDrawList list = ui_draw_list_from_atlas(sprite_atlas_build({}));
    state.interface_list = &list;
    join_at_start(f, state);
    ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
    const auto panels = [&list] {
        size_t n = 0;
        for (const UiQuadBox& box : ui_quad_boxes(list))
            n += std::abs(box.rgba[0] - 0.3137f) < 1e-4f && std::abs(box.rgba[3] - 0.5647f) < 1e-4f ? 1 : 0;
        return n;
    };
    EXPECT_EQ(panels(), 0u);
    for (bool shown : {true, false}) {
        world.event_batches.push_back({key(114), WindowEvent::plain(WindowEventTag::Key, 0, 114)});
        for (int i = 0; i < 2; ++i) {
            world.now += 20 * kMs;
            ASSERT_EQ(frame_run(state, io), FrameEnd::Continue);
        }
        EXPECT_EQ(state.show_stats, shown);
        EXPECT_EQ(f.game.gui.debug_crosshair.has_value(), shown);
        if (shown) {
            // One panel for every non-empty line of the two columns.
            EXPECT_GE(panels(), 20u);
        } else {
            EXPECT_EQ(panels(), 0u);
        }
    }
}

// The packet rates: the counts since the last refresh per second, three quarters of
// the way from the old rate to the new; counts that fell belong to a new connection.
TEST(PacketRates, MoveThreeQuartersOfTheWayAndCountANewConnectionFromZero) {
    PacketRates rates;
    packet_rates_update(rates, 100, 40, 0.5);
    EXPECT_FLOAT_EQ(rates.tx, 150);
    EXPECT_FLOAT_EQ(rates.rx, 60);
    packet_rates_update(rates, 200, 40, 0.5);
    EXPECT_FLOAT_EQ(rates.tx, 187.5f);
    EXPECT_FLOAT_EQ(rates.rx, 15);
    packet_rates_update(rates, 10, 20, 0.5);  // a new connection's counts
    EXPECT_FLOAT_EQ(rates.tx, 187.5f + (20 - 187.5f) * 0.75f);
    EXPECT_FLOAT_EQ(rates.rx, 15 + (40 - 15) * 0.75f);
    PacketRates instant;
    packet_rates_update(instant, 1, 0, 0);  // no time passed counts as a millisecond
    EXPECT_FLOAT_EQ(instant.tx, 750);
    EXPECT_EQ(performance_line(FrameSpanTotals{}, GpuFrameTimes{}), "");
}

}  // namespace frame_loop_test
}  // namespace
