// The local server started for real: the stand-in server (tests/tools/FakeServer.java,
// compiled here with the system's JDK) runs under the system's Java, reached through
// a stand-in "java" first on PATH that answers the version probe as Java 25.
#include "singleplayer/local_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/private_files.h"
#include "platform/socket.h"
#include "singleplayer/player_files.h"
#include "foundation/md5.h"
#include "support/fake_server.h"
#include "support/scoped_env.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using Kind = LocalServerEvent::Kind;

// A missing file reads as empty text, so a search in a report that was never written finds nothing
// and fails the test that expects a line.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class LocalServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!FakeServerRoot::get()) GTEST_SKIP() << "kein JDK (javac) om de nepserver te bouwen";
        root_ = *FakeServerRoot::get();
        env_.emplace(root_);
    }

    // The options for a world that does not exist yet. The seed comes back as level-seed=42 in the
    // report of the first test.
    static WorldCreateOptions new_world(const std::string& name) {
        WorldCreateOptions create;
        create.name = name;
        create.seed = "42";
        create.cheats = true;
        return create;
    }

    // Polls (as the game does each frame) until an event of the kind arrives; every
    // event seen is kept. The limit only guards against a hang.
    static std::vector<LocalServerEvent> events_until(LocalServer& server, Kind kind) {
        std::vector<LocalServerEvent> seen;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            for (LocalServerEvent& event : local_server_poll_events(server)) {
                seen.push_back(event);
                // Failed and Stopped end the wait too, whatever kind was asked for, because the
                // server has ended by then. Callers therefore check the kind of the last event.
                // Events behind it in the same poll are not passed on.
                if (event.kind == kind || event.kind == Kind::Failed || event.kind == Kind::Stopped) return seen;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // ADD_FAILURE records the failure and goes on. The ASSERT macros cannot be used here, as
        // they need a function that returns void.
        ADD_FAILURE() << "geen einde";
        return seen;
    }

    static fs::path singleplayer() { return root_ / "data" / "singleplayer"; }

    inline static fs::path root_;
    std::optional<FakeServerEnv> env_;
};

TEST_F(LocalServerTest, NewWorldRunsIsJoinableAndStopsOnce) {
    // No existing world is given, only the options for a new one. The 40 is the view distance,
    // chosen above what the server is given in the end.
    Result<LocalServer> started = local_server_start(std::nullopt, new_world("Mijn wereld"), "Steve", 40);
    ASSERT_TRUE(started.ok()) << started.error().message;
    LocalServer server = std::move(started).value();
    std::vector<LocalServerEvent> seen = events_until(server, Kind::Ready);
    // The exact count shows that each progress step is reported once, and only the Ready event
    // carries the port.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (LocalServerEvent{Kind::Progress, "Server starten...", 0}));
    EXPECT_EQ(seen[1], (LocalServerEvent{Kind::Progress, "Wereld voorbereiden...", 0}));
    EXPECT_EQ(seen[2], (LocalServerEvent{Kind::Progress, "Verbinden met de wereld...", 0}));
    EXPECT_EQ(seen[3], (LocalServerEvent{Kind::Ready, "", server.port}));

    // Ready must mean that a client can connect at once, so a real connection is tried.
    EXPECT_TRUE(socket_connect_host("127.0.0.1", server.port, std::chrono::seconds(5)).ok());
    const fs::path world = world_folder_path(server.world);
    EXPECT_EQ(world.filename(), "Mijn wereld");
    // The running server holds the session lock of the world. After the end the same check must
    // give false.
    EXPECT_TRUE(session_lock_held(world));
    const std::string report = read_file(singleplayer() / "fake-server-report.txt");
    EXPECT_NE(report.find("property server-ip=127.0.0.1\n"), std::string::npos);
    // The requested 40 was brought down to 32.
    EXPECT_NE(report.find("property view-distance=32\n"), std::string::npos);
    EXPECT_NE(report.find("property level-seed=42\n"), std::string::npos);
    EXPECT_NE(read_file(singleplayer() / "ops.json").find("\"name\":\"Steve\""), std::string::npos);
    const std::string pid = read_file(singleplayer() / "server.pid");
    // The first line of the pid file is the process id. The line break is part of the comparison,
    // so an id that merely starts with the same digits does not match.
    EXPECT_TRUE(pid.starts_with(std::to_string(server.child->process.id) + "\n"));
    // 0600 lets only the owner read and write. A missing file counts as 0 and fails as well.
    for (const char* file : {"server.properties", "server.pid", "ops.json"})
        EXPECT_EQ(path_mode_bits(singleplayer() / file).value_or(0), 0600u) << file;

    // The second request must do no harm: the server still ends as Stopped, not as Failed.
    local_server_request_stop(server);
    local_server_request_stop(server);
    seen = events_until(server, Kind::Stopped);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().kind, Kind::Stopped);
    while (!server.flags->exited.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // These checks come after the exited flag, since they need the process and the clean-up behind
    // it to be over, not just the event.
    EXPECT_FALSE(fs::exists(singleplayer() / "server.pid"));
    EXPECT_FALSE(session_lock_held(world));
}

TEST_F(LocalServerTest, StopWaitReturnsOnceTheServerHasEndedAndTheLastEventWaits) {
    Result<LocalServer> started = local_server_start(std::nullopt, new_world("wacht"), "Steve", 8);
    ASSERT_TRUE(started.ok()) << started.error().message;
    LocalServer server = std::move(started).value();
    ASSERT_EQ(events_until(server, Kind::Ready).back().kind, Kind::Ready);
    const auto begin = std::chrono::steady_clock::now();
    // 60 is the limit in seconds, not the time to wait. The server stops when asked, so the call
    // must return well before that, here within 30 seconds.
    local_server_stop_wait(server, 60);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
    // One poll has to be enough from here on, so the end is asserted first and no waiting loop
    // follows.
    ASSERT_TRUE(local_server_exited(server));
    // The owner's last poll, made after it saw the end: the final event is there.
    const std::vector<LocalServerEvent> last = local_server_poll_events(server);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back().kind, Kind::Stopped);
}

TEST_F(LocalServerTest, EachFailureGivesItsMessage) {
    // The mode also serves as the name of the world, which is why the last two messages quote it
    // in their "Preparing level" line. Those two show the server's last lines, since no fixed
    // message fits them.
    const std::pair<const char*, std::string> cases[] = {
        {"old-java", "De Java op deze computer is te oud voor deze Minecraft-versie."},
        {"lock-held", "Deze wereld is al open in een ander programma (bijvoorbeeld Minecraft). Sluit hem daar eerst."},
        {"bind-fail", "De server kon geen poort openen op je computer."},
        {"crash-after-done",
         "De server is gestopt. Laatste regels:\n[Server thread/INFO]: Preparing level \"crash-after-done\"\n"
         "[Server thread/INFO]: Done (0.4s)! For help, type \"help\"\n"
         "[Server thread/INFO]: Saving worlds\n[Server thread/ERROR]: Watchdog: the server stopped responding"},
        {"stack-trace",
         "De server is gestopt. Laatste regels:\n[Server thread/INFO]: Preparing level \"stack-trace\"\n"
         "[Server thread/ERROR]: Encountered an unexpected exception\n"
         "java.lang.IllegalStateException: boom\nCaused by: java.io.IOException: deeper"},
    };
    for (const auto& [mode, message] : cases) {
        (void)env_set("FAKE_SERVER_MODE", mode);
        // The mode is set before the start, because a process receives its environment when it is
        // launched.
        Result<LocalServer> started = local_server_start(std::nullopt, new_world(mode), "Steve", 8);
        // The start itself succeeds in every mode. These failures appear once the process runs and
        // arrive as events.
        ASSERT_TRUE(started.ok()) << started.error().message;
        // The mode crash-after-done prints its "Done" line first, so waiting for Failed has to
        // pass over events that look like success.
        std::vector<LocalServerEvent> seen = events_until(started.value(), Kind::Failed);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().kind, Kind::Failed) << mode;
        EXPECT_EQ(seen.back().text, message) << mode;
    }
}

TEST_F(LocalServerTest, BadBytesAndFloodsDoNotStallTheServer) {
    for (const char* mode : {"not-utf8", "flood"}) {
        (void)env_set("FAKE_SERVER_MODE", mode);
        Result<LocalServer> started = local_server_start(std::nullopt, new_world(mode), "Steve", 8);
        ASSERT_TRUE(started.ok()) << started.error().message;
        // A child blocks on writing once its output pipe is full. Reaching Ready shows that the
        // output keeps being read, also when it is no valid text or comes in large amounts.
        EXPECT_EQ(events_until(started.value(), Kind::Ready).back().kind, Kind::Ready) << mode;
        local_server_request_stop(started.value());
        EXPECT_EQ(events_until(started.value(), Kind::Stopped).back().kind, Kind::Stopped) << mode;
    }
}

TEST_F(LocalServerTest, AServerThatIgnoresStopIsEndedAfterSixtySeconds) {
    (void)env_set("FAKE_SERVER_MODE", "ignore-stop");
    Result<LocalServer> started = local_server_start(std::nullopt, new_world("doof"), "Steve", 8);
    ASSERT_TRUE(started.ok()) << started.error().message;
    LocalServer server = std::move(started).value();
    // The time is shared and atomic: the test moves it while the server's own code may read it,
    // and the copied clock functions keep it alive.
    auto now = std::make_shared<std::atomic<uint64_t>>(1'000'000);
    // The sleep moves the test's time by the full amount but really waits 1 ms, which gives the
    // process and other threads a chance to run.
    server.clock = {[now] { return now->load(); }, [now](uint32_t millis) {
                        now->fetch_add(millis);
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }};
    ASSERT_EQ(events_until(server, Kind::Ready).back().kind, Kind::Ready);
    local_server_request_stop(server);
    now->fetch_add(30'000);
    // A second request after 30 seconds must not start the count again. The 60 seconds run from
    // the first one, so 30 + 30 reaches the limit.
    local_server_request_stop(server);
    now->fetch_add(30'000);
    local_server_kill_if_overdue(server);  // exactly 60 s: not yet
    // Real time, in which a kill made too early would have shown up as an event.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(local_server_poll_events(server).empty());
    // One millisecond more makes it 60,001 ms since the first request, which is past the limit.
    now->fetch_add(1);
    local_server_kill_if_overdue(server);
    // A server that had to be killed ends as Failed, with its last lines in the text.
    std::vector<LocalServerEvent> seen = events_until(server, Kind::Failed);
    ASSERT_FALSE(seen.empty());
    ASSERT_EQ(seen.back().kind, Kind::Failed);
    // The console got "stop" once: the stand-in echoes each command it reads.
    const std::string& text = seen.back().text;
    // Needed before the comparison of the two searches: if the text held no command at all, both
    // would give npos and be equal.
    EXPECT_NE(text.find("command stop"), std::string::npos) << text;
    EXPECT_EQ(text.find("command stop"), text.rfind("command stop")) << text;
}

TEST_F(LocalServerTest, DropWaitsThenKillsWithTheInjectedClock) {
    (void)env_set("FAKE_SERVER_MODE", "ignore-stop");
    Result<LocalServer> started = local_server_start(std::nullopt, new_world("doof2"), "Steve", 8);
    ASSERT_TRUE(started.ok()) << started.error().message;
    LocalServer server = std::move(started).value();
    auto now = std::make_shared<std::atomic<uint64_t>>(0);
    // Unlike in the test above, this sleep does not really wait, so the long wait inside the drop
    // passes almost at once.
    server.clock = {[now] { return now->load(); }, [now](uint32_t millis) { now->fetch_add(millis); }};
    ASSERT_EQ(events_until(server, Kind::Ready).back().kind, Kind::Ready);
    // Taken before the drop, so that the checks afterwards need nothing from the dropped server.
    auto flags = server.flags;
    const fs::path world = world_folder_path(server.world);
    local_server_drop(server);
    // The server got at least 45 seconds of the test's time to end by itself before it was killed.
    EXPECT_GE(now->load(), 45'000u);
    while (!flags->exited.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A killed process holds no lock any more, so the world can be opened again.
    EXPECT_FALSE(session_lock_held(world));
}

TEST_F(LocalServerTest, RefusesBeforeStarting) {
    WorldEntry newer;
    newer.saves_folder = root_ / "saves";
    newer.folder = "nieuw";
    newer.version = "27.1";
    // One above the highest data version that is accepted, which another test starts with success.
    newer.data_version = 5024;
    Result<LocalServer> refused = local_server_start(newer, std::nullopt, "Steve", 8);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "deze wereld is van een nieuwere Minecraft (27.1) dan Zarn (26.3)");
    // Neither an existing world nor options for a new one.
    refused = local_server_start(std::nullopt, std::nullopt, "Steve", 8);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "geen wereld gekozen");
    // This case comes last because the file stays in place for the rest of the test.
    write_file(singleplayer() / "eula.txt", "eula=false\n");
    refused = local_server_start(std::nullopt, new_world("x"), "Steve", 8);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "de EULA van Minecraft is nog niet geaccepteerd");
}

TEST_F(LocalServerTest, AnExistingWorldAtTheHighestDataVersionStarts) {
    WorldEntry world;
    world.saves_folder = root_ / "saves";
    world.folder = "bestaand";
    world.data_version = 5023;
    // A line break inside a value must not begin a property of its own in server.properties.
    world.difficulty = "hard\nserver-ip=0.0.0.0";
    fs::create_directories(root_ / "saves" / "bestaand");
    Result<LocalServer> started = local_server_start(world, std::nullopt, "Steve", 8);
    ASSERT_TRUE(started.ok()) << started.error().message;
    ASSERT_EQ(events_until(started.value(), Kind::Ready).back().kind, Kind::Ready);
    const std::string report = read_file(singleplayer() / "fake-server-report.txt");
    // The address is still the loopback one, and the line below shows the break written as a space
    // within the difficulty.
    EXPECT_NE(report.find("property server-ip=127.0.0.1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("property difficulty=hard server-ip=0.0.0.0\n"), std::string::npos) << report;
    // An existing world has its seed already, so none is passed on. The checks above showed that
    // the report is not empty, which makes this absence count.
    EXPECT_EQ(report.find("level-seed"), std::string::npos);
}

// Takes the text form of the id from a player file's name without its extension, so it matches the
// name that the server's files use.
std::string dashed(const PlayerUuid& uuid) { return player_file_paths("", uuid)[0].stem().string(); }

TEST_F(LocalServerTest, PlayerFilesGoToTheOfflineUuidAtReadinessAndComeBackWithTheRun) {
    // The world belongs to this id, but the local server knows the player by the offline id. The
    // files therefore move to the offline id for the run and back afterwards.
    const PlayerUuid own = {0x12345678, 0x9abcdef0, 0x0fedcba9, 0x87654321};
    const PlayerUuid offline = player_uuid_words(offline_player_uuid("Steve"));
    WorldEntry world;
    world.saves_folder = root_ / "saves";
    world.folder = "eigen";
    world.data_version = kHighestDataVersion;
    world.player_uuid = own;
    const fs::path folder = world_folder_path(world);
    // A day old, so that the offline copy of the statistics written below is clearly the newer
    // one.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24);
    // Both lists have the same order: 0 is the player data, 1 the statistics and 2 the
    // advancements.
    const std::vector<fs::path> own_files = player_file_paths(folder, own);
    const std::vector<fs::path> offline_files = player_file_paths(folder, offline);
    for (const fs::path& file : own_files) {
        fs::create_directories(file.parent_path());
        write_file(file, "van " + file.parent_path().filename().string() + "\n");
        fs::last_write_time(file, old_time);
    }
    // A newer offline copy of the statistics stays as it is.
    write_file(offline_files[1], "nieuwer\n");
    (void)env_set("FAKE_SERVER_PLAYER", dashed(offline));

    Result<LocalServer> started = local_server_start(world, std::nullopt, "Steve", 8);
    ASSERT_TRUE(started.ok()) << started.error().message;
    LocalServer server = std::move(started).value();
    ASSERT_EQ(events_until(server, Kind::Ready).back().kind, Kind::Ready);
    EXPECT_EQ(read_file(offline_files[0]), "van data\n");
    EXPECT_EQ(read_file(offline_files[1]), "nieuwer\n");
    EXPECT_EQ(read_file(offline_files[2]), "van advancements\n");

    local_server_stop_wait(server, 60);
    ASSERT_TRUE(local_server_exited(server));
    // The line "gespeeld" was added under the offline id during the run and came back to the
    // world's own player.
    EXPECT_EQ(read_file(own_files[0]), "van data\ngespeeld\n");
    // The newer offline statistics also come back, so they replace the older text in the own file.
    EXPECT_EQ(read_file(own_files[1]), "nieuwer\n");
    EXPECT_EQ(read_file(own_files[2]), "van advancements\n");
}

TEST_F(LocalServerTest, AWorldThatNamesNoPlayerGetsTheOfflineUuidInItsLevelDat) {
    WorldEntry world;
    world.saves_folder = root_ / "saves";
    world.folder = "zonder";
    // player_uuid stays unset here, which is the case in which the id has to be written into
    // level.dat.
    world.data_version = kHighestDataVersion;
    const fs::path fixtures = fs::path(test_source_dir()) / "tests" / "singleplayer" / "fixtures" / "level_dat";
    fs::create_directories(world_folder_path(world));
    fs::copy_file(fixtures / "plain.dat", world_folder_path(world) / "level.dat");
    Result<LocalServer> started = local_server_start(world, std::nullopt, "Steve", 8);
    ASSERT_TRUE(started.ok()) << started.error().message;
    ASSERT_EQ(events_until(started.value(), Kind::Ready).back().kind, Kind::Ready);
    local_server_stop_wait(started.value(), 60);
    ASSERT_TRUE(local_server_exited(started.value()));
    // Read after the exit, so the edit is complete. The golden file was made for the same name,
    // Steve, and must match byte for byte.
    EXPECT_EQ(read_file(world_folder_path(world) / "level.dat"), read_file(fixtures / "plain.golden"));
}

TEST(LocalServerArguments, ThirteenOrFourteen) {
    WorldEntry world;
    world.saves_folder = "/w";
    world.folder = "Wereld";
    const auto args = local_server_arguments("/d/server-26.3.jar", world, 25565, false);
    // The world's path is handed over in two parts, the saves folder as universe and the folder
    // name as world.
    EXPECT_EQ(args, (std::vector<std::string>{"-Xms512M", "-Xmx2G", "-XX:+UseG1GC", "-Dfile.encoding=UTF-8", "-jar",
                                              "/d/server-26.3.jar", "--nogui", "--universe", "/w", "--world",
                                              "Wereld", "--port", "25565"}));
    const auto with_chest = local_server_arguments("/d/server-26.3.jar", world, 25565, true);
    // The size is asserted first, so the 13 arguments grew by one and the chest option is the last
    // of them.
    ASSERT_EQ(with_chest.size(), 14u);
    EXPECT_EQ(with_chest.back(), "--bonusChest");
}

}  // namespace
