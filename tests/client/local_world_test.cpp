// A singleplayer world from the game's side: the local server's events on the title
// menu, leaving and losing a local world, and whole runs against the stand-in server
// (tests/tools/FakeServer.java), whose relay hands the join to the scripted play
// server.
#include "client/local_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "client/connection.h"
#include "client/frame_loop.h"
#include "client/game_fixture.h"
#include "client/game_tick.h"
#include "client/held_server.h"
#include "foundation/folders.h"
#include "gamedata/setup_fixture.h"
#include "gamedata/java_runtime.h"
#include "menu/world_folders.h"
#include "platform/file_lock.h"
#include "support/fake_server.h"
#include "support/platform_skip.h"
#include "support/put_back.h"
#include "support/scripted_peer.h"
#include "menu/title_menu.h"
#include "support/test_paths.h"

namespace {
namespace local_world_test {

namespace fs = std::filesystem;
using Kind = LocalServerEvent::Kind;

// Screens are compared whole in these tests, title and status together, so both texts must match
// the game's to the letter. This one is also the state most tests put the menu in before a start,
// because a server that reports ready is joined only from a progress screen.
const MenuScreen kLoading{MenuScreen::Progress{"Wereld laden", "Server starten..."}};
const MenuScreen kSaving{MenuScreen::Progress{"Wereld opslaan", "Opslaan..."}};

// The failure screen as a whole value. The title is the same for each refused or broken start and
// only the text differs.
MenuScreen world_message(const std::string& text) { return MenuScreen{MenuScreen::Message{kWorldFailedTitle, text}}; }

// Matches whole lines and not parts of them. Where the line stands in the log is not checked.
bool logged(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

// Each row gets a fresh game that holds a server driven by the test, sends it one event and takes
// one step. The step may change the screen or ask for a connection, and the expectations tell the
// two apart.
TEST(LocalWorldStep, EachEventOnTheTitleMenu) {
    const MenuScreen other{MenuScreen::Message{"Verbinding verbroken", "bye"}};
    const struct {
        const char* what;
        MenuScreen screen;
        bool in_game;
        // The stop was requested before the event arrived, as after a cancel. A server that
        // becomes ready too late must then not be joined.
        bool stop_asked;
        LocalServerEvent event;
        MenuScreen after;
        // Whether the event leads to a session being started, seen in the number of senders the
        // fixture has collected.
        bool connects;
    } cases[] = {
        {"progress fills the progress screen", kLoading, false, false, {Kind::Progress, "Wereld voorbereiden...", 0},
         MenuScreen{MenuScreen::Progress{"Wereld laden", "Wereld voorbereiden..."}}, false},
        {"progress elsewhere is dropped", other, false, false, {Kind::Progress, "x", 0}, other, false},
        {"ready connects", kLoading, false, false, {Kind::Ready, "", 40123}, kLoading, true},
        {"ready in a world", kLoading, true, false, {Kind::Ready, "", 40123}, kLoading, false},
        {"ready off the progress screen", MenuScreen{MenuScreen::WorldSelect{}}, false, false,
         {Kind::Ready, "", 40123}, MenuScreen{MenuScreen::WorldSelect{}}, false},
        {"ready after a cancel", kLoading, false, true, {Kind::Ready, "", 40123}, kLoading, false},
        {"failure outside a world", kLoading, false, false, {Kind::Failed, "boem", 0}, world_message("boem"), false},
        {"failure in a world", MenuScreen{MenuScreen::Title{}}, true, false, {Kind::Failed, "boem", 0},
         MenuScreen{MenuScreen::Title{}}, false},
        {"stopped shows the worlds", kSaving, false, true, {Kind::Stopped, "", 0}, MenuScreen{MenuScreen::WorldSelect{}},
         false},
        {"stopped on a message keeps it", other, false, true, {Kind::Stopped, "", 0}, other, false},
    };
    for (const auto& c : cases) {
        GameFixture f;
        // A folder this test never makes, so the world list the menu falls back to does not depend
        // on worlds that happen to be on the machine.
        f.game.title_menu->own_saves = fs::temp_directory_path() / "zarn-no-saves-here";
        HeldServer held = hold_fake_server(f.game);
        if (c.stop_asked) local_world_request_stop(f.game);
        f.game.in_game = c.in_game;
        // Set after the stop request, so the row's screen holds whatever the request itself did to
        // the menu.
        f.game.title_menu->screen = c.screen;
        held.events.send(c.event);
        local_world_step(f.game, f.game.in_game);
        EXPECT_EQ(f.game.title_menu->screen, c.after) << c.what;
        // No event drops the server by itself, not even Failed or Stopped. That takes the exited
        // flag, which stays unset here.
        EXPECT_TRUE(f.game.local_server.has_value()) << c.what;
        // The connect is carried out by the requests that follow in the same frame.
        EXPECT_TRUE(lifecycle_menu_requests(f.game));
        // Counted only after the requests have run: the step by itself leaves no sender behind, so
        // checking before them would miss the connection.
        EXPECT_EQ(f.senders.size(), c.connects ? 1u : 0u) << c.what;
        if (c.connects) {
            ASSERT_TRUE(f.game.last_server) << c.what;
            EXPECT_EQ(f.game.last_server->host, "127.0.0.1");
            // The port has to come from the Ready event, which carries 40123 in the connecting
            // row.
            EXPECT_EQ(f.game.last_server->port, 40123);
        }
    }
}

TEST(LocalWorldStep, AnEndedServerIsLetGoAfterItsLastEvent) {
    GameFixture f;
    f.game.title_menu->own_saves = fs::temp_directory_path() / "zarn-no-saves-here";
    HeldServer held = hold_fake_server(f.game);
    f.game.title_menu->screen = kSaving;
    local_world_step(f.game, f.game.in_game);
    // Without an event and without the flag, a step leaves the server in place.
    EXPECT_TRUE(f.game.local_server.has_value());
    // As the watcher does it: the final event first, then the flag.
    held.events.send({Kind::Stopped, "", 0});
    // The order matters to a reader in between: it may find the event without the flag, which is
    // harmless, but never an ended server whose last event is still to come.
    held.flags->exited = true;
    // One step has to do both: take the waiting event, which changes the screen, and then let the
    // ended server go.
    local_world_step(f.game, f.game.in_game);
    EXPECT_EQ(f.game.title_menu->screen, MenuScreen{MenuScreen::WorldSelect{}});
    EXPECT_FALSE(f.game.local_server.has_value());
}

// The window closed while the server saves: each 50 ms of the wait is a frame that
// takes the window's events and shows the seconds left; a server that ends is let go
// at once, one that does not is ended after the 45 s.
TEST(LocalWorldLifecycle, AClosedWindowShowsTheStopWaitFrameByFrame) {
    // Both ways out of the wait: the server's flag, set once the clock reaches 2,000 ms, and the
    // limit of 45,000 ms.
    for (const bool ends : {true, false}) {
        SCOPED_TRACE(ends ? "ends after 2 s" : "never ends");
        GameFixture f;
        f.game.title_menu->own_saves = fs::temp_directory_path() / "zarn-no-saves-here";
        HeldServer held = hold_fake_server(f.game);
        f.game.in_game = true;
        // Milliseconds, moved only by the wait's own sleeps, so 45 seconds pass without real
        // waiting. It is shared because both clock functions need the same counter, and because
        // the game, declared earlier, outlives this variable while its server still holds the
        // functions.
        auto now = std::make_shared<uint64_t>(0);
        f.game.local_server->clock = {[now] { return *now; }, [now, flags = held.flags, ends](uint32_t millis) {
                                          *now += millis;
                                          // Only the flag is set and no Stopped event is sent, so
                                          // the wait has to end on the flag alone.
                                          if (ends && *now >= 2'000) flags->exited = true;
                                      }};
        FrameIo io;
        size_t pumped = 0, presented = 0;
        std::vector<std::string> statuses;
        io.pump_events = [&pumped](std::vector<WindowEvent>&) { ++pumped; };
        io.client_size = [] { return std::pair<uint32_t, uint32_t>{800, 600}; };
        // The backdrop call serves as the place to look at the menu once per drawn frame. A frame
        // without a progress screen records an empty text, which would show up in the first or
        // last status.
        io.draw_title_backdrop = [&](uint32_t, uint32_t) {
            const auto* progress = f.game.title_menu->screen.get<MenuScreen::Progress>();
            statuses.push_back(progress ? progress->status : "");
        };
        io.present = [&presented] { ++presented; };
        local_world_stop_frames(f.game, f.game.in_game, io);
        // One frame per 50 ms of sleep: 2,000 / 50 = 40 and 45,000 / 50 = 900.
        EXPECT_EQ(pumped, ends ? 40u : 900u);
        EXPECT_EQ(presented, pumped);
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.front(), "Server stoppen... (nog 45 s)");
        // Seconds left are rounded up. The 40th frame is drawn at 1,950 ms, with 43,050 ms left,
        // and shows 44; the 900th is drawn at 44,950 ms, with 50 ms left, and shows 1.
        EXPECT_EQ(statuses.back(), ends ? "Server stoppen... (nog 44 s)" : "Server stoppen... (nog 1 s)");
        EXPECT_FALSE(f.game.in_game);
        // The wait takes the player out of the world and records the stop, but the server object
        // is still in the game when it returns, in both runs.
        ASSERT_TRUE(f.game.local_server.has_value());
        EXPECT_TRUE(f.game.local_server->stop_requested_at.has_value());
    }
}

TEST(LocalWorldLifecycle, LeavingOrLosingALocalWorldStopsItsServer) {
    // The run without a held server is the counterpart: the same address, yet leaving goes to the
    // multiplayer screen. What makes a world local is the server the game holds, not 127.0.0.1.
    for (bool held : {false, true}) {
        GameFixture f;
        // The handle is not needed, since this test sends no events; the server itself stays in
        // the game.
        if (held) (void)hold_fake_server(f.game);
        connect_at_start(f.game, "127.0.0.1", 40123);
        f.game.in_game = true;
        ASSERT_TRUE(lifecycle_ui_action(f.game, UiAction{UiAction::kLeave, 0}));
        // With a server the save screen comes first, and the world list has to wait for its
        // Stopped event. Without one there is nothing to wait for.
        EXPECT_EQ(f.game.title_menu->screen, held ? kSaving : MenuScreen{MenuScreen::Multiplayer{}});
        EXPECT_FALSE(f.game.in_game);
        if (held) {
            ASSERT_TRUE(f.game.local_server.has_value());
            EXPECT_TRUE(f.game.local_server->stop_requested_at.has_value());
        }
    }
    // Losing the connection while playing and losing it while still joining differ only in the
    // title. Both must stop the server, which would otherwise run on without a player.
    for (bool in_game : {true, false}) {
        GameFixture f;
        (void)hold_fake_server(f.game);
        connect_at_start(f.game, "127.0.0.1", 40123);
        f.game.in_game = in_game;
        // The message shown keeps only what follows the fixed opening, so "Verbinding gesloten
        // door de server: weg" becomes "weg".
        f.feed(GameMessage{GameMessage::Disconnected{"Verbinding gesloten door de server: weg"}});
        EXPECT_EQ(f.game.title_menu->screen,
                  (MenuScreen{MenuScreen::Message{in_game ? "Wereld gesloten" : kWorldFailedTitle, "weg"}}));
        ASSERT_TRUE(f.game.local_server.has_value());
        EXPECT_TRUE(f.game.local_server->stop_requested_at.has_value());
    }
}

TEST(LocalWorldLifecycle, CancellingAStart) {
    for (bool held : {false, true}) {
        GameFixture f;
        if (held) (void)hold_fake_server(f.game);
        // A connection is under way in both runs, so that the cancel has something to abandon.
        connect_at_start(f.game, "127.0.0.1", 40123);
        f.game.title_menu->screen = kLoading;
        f.game.menu_requests.push_back(MenuRequest{MenuRequest::StopLocalServer{}});
        ASSERT_TRUE(lifecycle_menu_requests(f.game));
        // The connection is given up whether or not a server is held. The last entry belongs to
        // the connection made just above.
        EXPECT_TRUE(connection_abandoned(*f.shutdowns.back()));
        // A held server's Stopped event brings the world list once it has saved.
        EXPECT_EQ(f.game.title_menu->screen, held ? kLoading : MenuScreen{MenuScreen::WorldSelect{}});
        if (held) {
            EXPECT_TRUE(f.game.local_server->stop_requested_at.has_value());
        }
    }
}

// Runs against the stand-in server: a data folder with the stand-in jar, a stand-in
// "java" on PATH, the EULA accepted.
class LocalWorldRun : public ::testing::Test {
protected:
    void SetUp() override {
        ZARN_SKIP_ON_WINDOWS("runs the stand-in server through a shell script");
        // Checked before the root is dereferenced two lines down, since an empty result there
        // would be undefined behaviour.
        if (!FakeServerRoot::get()) GTEST_SKIP() << "kein JDK (javac) om de nepserver te bouwen";
        root_ = *FakeServerRoot::get();
        // Held in an optional because it needs the root, which is known only here. After a skip it
        // simply stays empty.
        env_.emplace(root_);
        f_.game.title_menu->own_saves = root_ / "data" / "saves";
        f_.game.title_menu->screen = kLoading;
    }
    fs::path saves() const { return root_ / "data" / "saves"; }

    // An existing world folder of the newest data version.
    WorldEntry world(const std::string& folder) const {
        WorldEntry entry;
        entry.saves_folder = saves();
        entry.folder = folder;
        entry.name = folder;
        // The highest version that still starts: RefusedStartsShowWhy adds one to it and is turned
        // away.
        entry.data_version = kHighestDataVersion;
        // The folder is really made on disk; an entry alone would describe a world that is not
        // there. One that already exists is left as it is.
        fs::create_directories(saves() / folder);
        return entry;
    }

    static NewWorldSettings new_world(const std::string& name) {
        NewWorldSettings settings;
        settings.name = name;
        settings.seed = "7";
        return settings;
    }

    // Frames as the game runs them (the local server, the requests, the game channel,
    // the ticks) until `done`; the limit only guards against a hang.
    template <class Done>
    bool frames_until(Done done) {
        const auto until = std::chrono::steady_clock::now() + patience_;
        // The condition is asked before the first frame, so one that already holds returns without
        // running any. That is why start_done also looks at the request queue: a request just
        // pushed has no launch yet and would otherwise count as finished.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            // The server's events come before the requests, so a server that reports ready is
            // connected to in the same frame.
            local_world_step(f_.game, f_.game.in_game);
            if (!lifecycle_menu_requests(f_.game)) return false;
            drain_game_events(f_.game);
            // Game time moves 50 ms a frame, one tick at 20 ticks a second, however long the frame
            // really took. The short real sleep below only gives the server process and the
            // threads room to work.
            now_ += 50'000'000;
            tick_frame_step(f_.game, timing_, stats_, now_);
            if (const auto* progress = f_.game.title_menu->screen.get<MenuScreen::Progress>()) {
                // Keeps a text only when it differs from the one before, which leaves the sequence
                // of texts and not one entry per frame. The list is not cleared between calls
                // within a test.
                if (statuses_.empty() || statuses_.back() != progress->status) statuses_.push_back(progress->status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // The world start asked for has run on its thread and its outcome is taken.
    bool start_done() const { return f_.game.menu_requests.empty() && !f_.game.local_server_launch; }

    fs::path root_;
    std::optional<FakeServerEnv> env_;
    GameFixture f_;
    FrameTiming timing_;
    FrameStats stats_ = frame_stats_new();
    // Runs on from one frames_until call to the next, so the ticks never see time go back.
    uint64_t now_ = 0;
    std::vector<std::string> statuses_;
    // Real time allowed for each frames_until call, not for the whole test. The run with the
    // official server raises it.
    std::chrono::seconds patience_{120};
};

TEST_F(LocalWorldRun, PlayingAWorldJoinsItAndLeavingSavesItFirst) {
    ScratchFile record;
    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/play_scenarios.py"), "hold-play", "--seconds", "300",
                               "--record", record.path.string()});
    ASSERT_TRUE(peer);
    (void)env_set("FAKE_SERVER_RELAY", std::to_string(peer->port));
    f_.game.start_session = nullptr;  // the real network thread, through the stand-in's relay
    // The relay port is put in the environment before this request, since a process receives its
    // environment when it is launched.
    f_.game.menu_requests.push_back(MenuRequest{MenuRequest::OpenWorld{world("Speelwereld"), false}});
    ASSERT_TRUE(frames_until([&] { return f_.game.spawned; })) << testing::PrintToString(f_.log);

    ASSERT_TRUE(f_.game.local_server.has_value());
    // The port is settled at run time, so the log lines are checked against the one the server
    // object carries.
    const uint16_t port = f_.game.local_server->port;
    EXPECT_TRUE(logged(f_.log, "Singleplayer: Speelwereld (poort " + std::to_string(port) + ")"));
    EXPECT_TRUE(logged(f_.log, "Verbinden met 127.0.0.1:" + std::to_string(port) + " als tester ..."));
    EXPECT_EQ(f_.game.status_line, "Singleplayer: Speelwereld");
    EXPECT_TRUE(f_.game.local_server.has_value());
    // Two of the server's texts may arrive in one frame; what shows is in their order
    // and the last is the join.
    const std::vector<std::string> texts = {"Server starten...", "Wereld voorbereiden...", "Verbinden met de wereld..."};
    // The comparison ranks texts by their place in the list above, so a text may be missing but
    // not unknown. Seeing only "Server starten..." and "Verbinden met de wereld..." passes; a text
    // outside the list ranks past the end, matches nothing and fails.
    EXPECT_TRUE(std::includes(texts.begin(), texts.end(), statuses_.begin(), statuses_.end(),
                              [&](const std::string& a, const std::string& b) {
                                  return std::find(texts.begin(), texts.end(), a) <
                                         std::find(texts.begin(), texts.end(), b);
                              }))
        << testing::PrintToString(statuses_);
    // Has to stop the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(statuses_.empty());
    EXPECT_EQ(statuses_.back(), texts.back());

    ASSERT_TRUE(lifecycle_ui_action(f_.game, UiAction{UiAction::kLeave, 0}));
    EXPECT_EQ(f_.game.title_menu->screen, kSaving);
    // Leaving only asks for the stop. The frames have to go on until the server has ended and the
    // game has let it go.
    ASSERT_TRUE(frames_until([&] { return !f_.game.local_server; }));
    EXPECT_EQ(f_.game.title_menu->screen, MenuScreen{MenuScreen::WorldSelect{}});
    EXPECT_FALSE(f_.game.local_server.has_value());
    // The lock is the server's sign that it has the world open, so a free lock shows that it has
    // really let go of the files.
    EXPECT_FALSE(file_locked_by_other(saves() / "Speelwereld" / "session.lock"));
    EXPECT_EQ(peer->wait(), 0);
}

TEST_F(LocalWorldRun, ASecondWorldWaitsForTheFirstToSave) {
    f_.game.menu_requests.push_back(MenuRequest{MenuRequest::CreateWorld{new_world("eerste")}});
    // The fixture's own session start is still in place here, so a sender means the server became
    // ready and the game began to connect, with no play server involved.
    ASSERT_TRUE(frames_until([&] { return !f_.senders.empty(); }));
    ASSERT_TRUE(f_.game.local_server.has_value());
    // The saves folder outlives a run of this test, whose next worlds get "eerste (1)"
    // and so on: the worlds are followed by the folders they were made in.
    const std::string first = f_.game.local_server->world.folder;
    EXPECT_TRUE(first.starts_with("eerste")) << first;
    EXPECT_TRUE(file_locked_by_other(saves() / first / "session.lock"));

    // Asked for while the first world's server still runs; the game itself has to stop that one
    // first.
    f_.game.menu_requests.push_back(MenuRequest{MenuRequest::CreateWorld{new_world("tweede")}});
    ASSERT_TRUE(frames_until(
        [&] { return f_.game.local_server && f_.game.local_server->world.folder.starts_with("tweede"); }));
    // The first had saved and let its world go before the second started.
    EXPECT_FALSE(file_locked_by_other(saves() / first / "session.lock"));
    // Built from the folder and not from the name asked for, since the folder may have been given
    // a number.
    EXPECT_EQ(f_.game.status_line, "Singleplayer: " + f_.game.local_server->world.folder);
    EXPECT_TRUE(f_.game.local_server.has_value());
    // The drop waits for the end itself, so no frames are needed before the next check.
    local_world_drop(f_.game);
    EXPECT_FALSE(f_.game.local_server.has_value());
}

TEST_F(LocalWorldRun, ABackupIsMadeBeforeTheWorldStartsAndAFailedOneStopsIt) {
    WorldEntry old = world("oud");
    // Gives the backup something to copy. The stream is a temporary and closes at the end of this
    // statement, so the file is complete before the request goes out.
    std::ofstream(saves() / "oud" / "level.dat", std::ios::binary) << "wereld";
    // The true asks for a backup first; the other tests open their worlds with false.
    f_.game.menu_requests.push_back(MenuRequest{MenuRequest::OpenWorld{old, true}});
    ASSERT_TRUE(frames_until([&] { return start_done(); }));
    ASSERT_TRUE(f_.game.local_server.has_value()) << testing::PrintToString(f_.log);
    size_t copies = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_ / "data" / "backups")) {
        // Only this world's copies count, recognised by the folder name and an underscore.
        if (!entry.path().filename().string().starts_with("oud_")) continue;
        ++copies;
        EXPECT_TRUE(fs::is_regular_file(entry.path() / "level.dat"));
    }
    // At least one and not exactly one, because copies from earlier runs may still lie in the
    // folder.
    EXPECT_GE(copies, 1u);
    local_world_drop(f_.game);

    WorldEntry missing = old;
    // Only the folder is changed, to one that does not exist, so the backup is the step that fails
    // and the server must not be started after it.
    missing.folder = "bestaat-niet";
    f_.game.menu_requests.push_back(MenuRequest{MenuRequest::OpenWorld{missing, true}});
    ASSERT_TRUE(frames_until([&] { return start_done(); }));
    const MenuScreen::Message* message = f_.game.title_menu->screen.get<MenuScreen::Message>();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->title, kWorldFailedTitle);
    // Only the opening is fixed; the reason after it is left open.
    EXPECT_TRUE(message->text.starts_with("reservekopie mislukt: ")) << message->text;
    EXPECT_FALSE(f_.game.local_server.has_value());
}

TEST_F(LocalWorldRun, RefusedStartsShowWhy) {
    WorldEntry newer = world("nieuwer");
    newer.version = "27.1";
    // The number decides the refusal. The version text set above it only appears in the message.
    newer.data_version = kHighestDataVersion + 1;
    f_.game.menu_requests.push_back(MenuRequest{MenuRequest::OpenWorld{newer, false}});
    ASSERT_TRUE(frames_until([&] { return start_done(); }));
    EXPECT_EQ(f_.game.title_menu->screen,
              world_message("deze wereld is van een nieuwere Minecraft (27.1) dan Zarn (26.3)"));

    // Replaces the accepted file, so this start has to be refused before any server runs.
    std::ofstream(root_ / "data" / "singleplayer" / "eula.txt", std::ios::binary) << "eula=false\n";
    f_.game.menu_requests.push_back(MenuRequest{MenuRequest::CreateWorld{new_world("zonder eula")}});
    ASSERT_TRUE(frames_until([&] { return start_done(); }));
    EXPECT_EQ(f_.game.title_menu->screen, world_message("de EULA van Minecraft is nog niet geaccepteerd"));
    EXPECT_FALSE(f_.game.local_server.has_value());
}

// Without Java the start downloads one; a stand-in curl holds the download until the
// test lets it go (and then finds nothing to serve). Meanwhile the frames go on with
// the progress screen; a player who left it meets the world list instead of the
// failure.
TEST_F(LocalWorldRun, AStartWaitingForItsDownloadKeepsTheFramesGoing) {
    const fs::path scratch = root_ / "held-download";
    for (bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "left while waiting" : "waited");
        // A release file left by the previous round would let the download go at once, so the
        // folder is emptied first.
        fs::remove_all(scratch);
        fs::create_directories(scratch / "served");
        const fs::path release = scratch / "release";
        // Taken before the variables are changed and made anew each round, so the second round
        // does not build on the first one's values.
        std::vector<EnvGuard> env;
        for (const char* name : {"PATH", "FAKE_CURL_ROOT", "FAKE_CURL_LOG", "FAKE_CURL_HOLD"}) env.emplace_back(name);
        (void)env_set("PATH", (setup_test::fixture_root() / "bin-curl").string());
        (void)env_set("FAKE_CURL_ROOT", (scratch / "served").string());
        (void)env_set("FAKE_CURL_LOG", (scratch / "curl.log").string());
        (void)env_set("FAKE_CURL_HOLD", release.string());
        f_.game.title_menu->screen = kLoading;
        f_.game.menu_requests.push_back(MenuRequest{MenuRequest::CreateWorld{new_world("wachten")}});
        // The download has begun and is held: frames keep coming, the screen stays.
        int frames = 0;
        // The count goes up each time the condition is asked, which is once before each frame. It
        // first passes 20 at the 21st asking, so at least 20 frames have run while the download
        // was held.
        ASSERT_TRUE(frames_until([&] { return ++frames > 20 && fs::exists(scratch / "curl.log"); }));
        EXPECT_TRUE(f_.game.local_server_launch.has_value());
        EXPECT_EQ(f_.game.title_menu->screen, kLoading);
        if (cancelled) {
            // Leaving is played by hand: the screen the player would see, and the request that
            // goes with it. The download is still held, so the start cannot have finished yet.
            f_.game.title_menu->screen = MenuScreen{MenuScreen::Progress{"Wereld opslaan", "Server stoppen..."}};
            f_.game.menu_requests.push_back(MenuRequest{MenuRequest::StopLocalServer{}});
            ASSERT_TRUE(lifecycle_menu_requests(f_.game));
        }
        // The file's existence is the signal, so its content stays empty.
        std::ofstream(release) << "";
        ASSERT_TRUE(frames_until([&] { return start_done(); }));
        EXPECT_FALSE(f_.game.local_server.has_value());
        if (cancelled) {
            // The same failed start ends differently: whoever left gets the world list, and only
            // whoever waited is told why.
            EXPECT_EQ(f_.game.title_menu->screen, MenuScreen{MenuScreen::WorldSelect{}});
        } else {
            const MenuScreen::Message* message = f_.game.title_menu->screen.get<MenuScreen::Message>();
            ASSERT_TRUE(message);
            EXPECT_EQ(message->title, kWorldFailedTitle);
        }
    }
}

// A server that ignores "stop": the frame ends it once the game's clock is more than
// 60 s past the leave, and the end drops the world; at shutdown the wait is 45 s.
TEST_F(LocalWorldRun, AServerThatIgnoresStopIsEndedByTheGamesClock) {
    (void)env_set("FAKE_SERVER_MODE", "ignore-stop");
    // Milliseconds. Atomic, so that another thread could read the clock while the test moves it.
    auto now = std::make_shared<std::atomic<uint64_t>>(1'000'000);
    // Sleeping moves the counter and does not wait, so the long limits below cost no real time.
    const LocalServerClock clock{[now] { return now->load(); }, [now](uint32_t millis) { now->fetch_add(millis); }};

    f_.game.menu_requests.push_back(MenuRequest{MenuRequest::CreateWorld{new_world("doof")}});
    ASSERT_TRUE(frames_until([&] { return !f_.senders.empty(); }));
    // Swapped in before the leave, so the moment of the stop request and the later comparison are
    // read from the same clock.
    f_.game.local_server->clock = clock;
    ASSERT_TRUE(lifecycle_ui_action(f_.game, UiAction{UiAction::kLeave, 0}));
    // One millisecond over the 60,000 of the limit, in a single jump.
    now->fetch_add(60'001);
    ASSERT_TRUE(frames_until([&] { return !f_.game.local_server; }));
    EXPECT_FALSE(file_locked_by_other(saves() / "doof" / "session.lock"));
    // Ended by force: a failure, shown because no world is.
    const MenuScreen::Message* message = f_.game.title_menu->screen.get<MenuScreen::Message>();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->title, kWorldFailedTitle);

    // Needed for the second start: the menu still shows the failure message, and a server that
    // becomes ready off the progress screen is not joined.
    f_.game.title_menu->screen = kLoading;
    f_.game.menu_requests.push_back(MenuRequest{MenuRequest::CreateWorld{new_world("doof2")}});
    // The first world's sender is still counted, so the second connection makes two.
    ASSERT_TRUE(frames_until([&] { return f_.senders.size() == 2; }));
    f_.game.local_server->clock = clock;
    const uint64_t before = now->load();
    local_world_drop(f_.game);
    // The drop advances the clock through its own sleeps, so the difference is the time it was
    // prepared to wait.
    EXPECT_GE(now->load() - before, 45'000u);
    EXPECT_FALSE(f_.game.local_server.has_value());
}

// The official server that `zarn setup` fetched, under a Java 25 of this machine: from
// a new world to the first position, and back to the world list after the save. Runs
// only where both are present and the player has accepted Mojang's EULA in that data
// folder; the world goes into a scratch copy.
class OfficialServerRun : public LocalWorldRun {
protected:
    void SetUp() override {
        ZARN_SKIP_ON_WINDOWS("the scratch data folder is set up for a Unix test run");
        const std::optional<std::string> real = env_get("ZARN_DATA");
        if (!real || real->empty()) GTEST_SKIP() << "ZARN_DATA names no game-data folder from `zarn setup`";
        const fs::path jar = fs::path(*real) / "server-26.3.jar";
        if (!fs::is_regular_file(jar)) GTEST_SKIP() << "no server jar of `zarn setup` in " << *real;
        if (!eula_accepted()) GTEST_SKIP() << "Mojang's EULA is not accepted in " << *real;
        const std::optional<JavaRuntime> java = java_find_runtime(user_home_dirs());
        if (!java) GTEST_SKIP() << "no Java 25 on this machine";
        // A random number keeps runs on the same machine out of each other's folders.
        root_ = fs::temp_directory_path() / ("zarn-official-server-" + std::to_string(std::random_device{}()));
        fs::create_directories(root_ / "data" / "singleplayer");
        // A copy, so the server runs in the scratch folder and the player's own data folder is
        // only read.
        fs::copy_file(jar, root_ / "data" / "server-26.3.jar");
        std::ofstream(root_ / "data" / "singleplayer" / "eula.txt", std::ios::binary) << "eula=true\n";
        // Remembers the variable before the next line changes it; the tear-down then resets it.
        data_env_.emplace("ZARN_DATA");
        (void)env_set("ZARN_DATA", (root_ / "data").string());
        f_.game.title_menu->own_saves = saves();
        f_.game.title_menu->screen = kLoading;
        // As in the play test, an empty function lets the real network thread make the connection.
        f_.game.start_session = nullptr;
        patience_ = std::chrono::seconds(600);
    }
    void TearDown() override {
        LocalWorldRun::TearDown();
        data_env_.reset();
        std::error_code ignored;
        // The tear-down also runs after a skip, when the root may still be empty. Errors go into a
        // code, so a folder that cannot be removed does not fail the test.
        if (!root_.empty()) fs::remove_all(root_, ignored);
    }
    std::optional<EnvGuard> data_env_;
};

TEST_F(OfficialServerRun, ANewWorldIsJoinedAndSavedOnLeaving) {
    f_.game.menu_requests.push_back(MenuRequest{MenuRequest::CreateWorld{new_world("echt")}});
    ASSERT_TRUE(frames_until([&] { return f_.game.spawned; })) << testing::PrintToString(f_.log);
    ASSERT_FALSE(statuses_.empty());
    EXPECT_EQ(statuses_.back(), "Verbinden met de wereld...");
    ASSERT_TRUE(lifecycle_ui_action(f_.game, UiAction{UiAction::kLeave, 0}));
    ASSERT_TRUE(frames_until([&] { return !f_.game.local_server; }));
    EXPECT_EQ(f_.game.title_menu->screen, MenuScreen{MenuScreen::WorldSelect{}});
    // The exact name can be relied on because the saves folder is new for each run, so no number
    // is added to it.
    EXPECT_TRUE(fs::is_regular_file(saves() / "echt" / "level.dat"));
    EXPECT_FALSE(file_locked_by_other(saves() / "echt" / "session.lock"));
}

}  // namespace local_world_test
}  // namespace
