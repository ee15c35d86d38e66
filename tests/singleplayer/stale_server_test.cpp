// Clearing away a server left from an earlier run. The stand-in server
// (tests/tools/FakeServer.java, which also speaks RCON) is started by the test as that
// earlier run; a Python fcntl lock holder stands for another program; a plain `sleep`
// stands for an unrelated process that now has the recorded id.
#include "singleplayer/stale_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <thread>

#include "platform/file_lock.h"
#include "platform/java_processes.h"
#include "platform/socket.h"
#include "singleplayer/local_server.h"
#include "support/fake_server.h"
#include "support/file_text.h"
#include "support/platform_skip.h"

namespace {
namespace stale_server_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A record counts only with four lines and an id that fits 32 bits: 4294967296 is 2^32, one too
// many, and gives no record at all. A port that is no number or is above 65535 costs only the
// port, so the id stays usable for a kill. The second row shows the trimming: spaces and a plus
// sign go from the numbers, but the password and the world lose only the "\r" and keep their
// blanks.
TEST(ServerPidFile, ReadsTheFourLines) {
    const struct {
        const char* text;
        std::optional<uint32_t> id;
        std::optional<uint16_t> port;
        const char* password;
        const char* world;
    } cases[] = {
        {"4242\n25575\nabc\n/w/Wereld\n", 4242, 25575, "abc", "/w/Wereld"},
        {" +17 \r\n 80 \r\n pw \r\n/w/x \r\n", 17, 80, " pw ", "/w/x "},
        {"5\nniet-een-poort\npw\n/w\n", 5, std::nullopt, "pw", "/w"},
        {"5\n65536\npw\n/w", 5, std::nullopt, "pw", "/w"},
        {"5\n1\npw\n", std::nullopt, std::nullopt, "", ""},  // three lines
        {"-5\n1\npw\n/w\n", std::nullopt, std::nullopt, "", ""},
        {"4294967296\n1\npw\n/w\n", std::nullopt, std::nullopt, "", ""},
        {"", std::nullopt, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        const std::optional<ServerPid> pid = server_pid_parse(c.text);
        // Rows that expect no record end at the continue below. A mismatch has to stop the test
        // here, because the next lines dereference both optionals.
        ASSERT_EQ(pid.has_value(), c.id.has_value()) << c.text;
        if (!pid) continue;
        EXPECT_EQ(pid->id, *c.id) << c.text;
        EXPECT_EQ(pid->rcon_port, c.port) << c.text;
        EXPECT_EQ(pid->password, c.password) << c.text;
        EXPECT_EQ(pid->world, c.world) << c.text;
    }
}

// The world's parent is written "Saves" and the command line says "saves", so the rows that match
// also show letter case ignored in the parent folder. "MyWorld2" begins with the wanted name and
// must still not match, both in the middle and at the end of the line. The last two rows each
// change one thing, the jar or the universe, and either alone is enough to refuse.
TEST(JavaCommandServesWorld, JarParentAndWorldName) {
    const fs::path world = fs::path("/home/p/Saves") / "MyWorld";
    const fs::path jar = "/home/p/data/server-26.3.jar";
    const std::string head = "/usr/bin/java -Xmx2G -jar /home/p/data/server-26.3.jar --nogui --universe /home/p/saves ";
    const struct {
        std::string line;
        bool serves;
    } cases[] = {
        {head + "--world MyWorld --port 4000", true},
        {head + "--world myworld", true},  // last, letter case ignored
        {head + "--world \"MyWorld\" --port 4000", true},
        {head + "--world MyWorld2 --port 4000", false},
        {head + "--world MyWorld2", false},
        {"/usr/bin/java -jar /home/p/other.jar --universe /home/p/saves --world MyWorld --port 1", false},
        {"/usr/bin/java -jar /home/p/data/server-26.3.jar --universe /elders --world MyWorld --port 1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(java_command_serves_world(c.line, world, jar), c.serves) << c.line;
}

// Polls until the condition holds; the limit only guards against a hang.
template <class Condition>
bool eventually(Condition condition, std::chrono::seconds limit = std::chrono::seconds(90)) {
    // The condition is tested before the deadline, so one that already holds returns at once
    // without a sleep. The deadline is looked at only between calls, so a condition that blocks
    // can run past the limit.
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Each test gets a saves folder of its own, but the root with "data/singleplayer" is shared, so
// "server.pid" has to be cleared between tests. Processes started through the helpers are kept in
// children_ and ended in TearDown, also when an assertion cut the test short.
class StaleServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZARN_SKIP_ON_WINDOWS("starts the Java stand-in, python3 and sleep as Linux programs");
        // A skip returns from SetUp before root_ and env_ are set. TearDown still runs then and
        // finds no children.
        if (!FakeServerRoot::get()) GTEST_SKIP() << "geen JDK (javac) om de nepserver te bouwen";
        root_ = *FakeServerRoot::get();
        env_.emplace(root_);
        saves_ = root_ / ("saves-" + std::to_string(++counter_));
        fs::create_directories(saves_);
        fs::create_directories(singleplayer());
        // A record left by an earlier test would send the next shutdown after the wrong process.
        // The error code overload keeps a failed removal from throwing.
        std::error_code ignored;
        fs::remove(singleplayer() / "server.pid", ignored);
    }
    // A test may have ended or waited for a child already, so both results are dropped.
    void TearDown() override {
        for (ChildProcess& child : children_) {
            (void)process_kill(child);
            (void)process_wait(child);
        }
    }

    // This has to be the folder local_server_start uses itself: the first test writes a record
    // here and expects the start both to act on it and to replace it.
    fs::path singleplayer() const { return root_ / "data" / "singleplayer"; }
    fs::path jar() const { return root_ / "data" / "server-26.3.jar"; }
    WorldEntry world(const std::string& name) const {
        WorldEntry entry;
        entry.saves_folder = saves_;
        entry.folder = name;
        entry.data_version = kHighestDataVersion;
        return entry;
    }

    // The earlier run: the stand-in serving the world from a folder of its own, with
    // RCON when a password is given. Returns once it holds the world's lock.
    ChildProcess& start_standin(const std::string& name, const std::string& password = {}, uint16_t rcon_port = 0) {
        const fs::path folder = root_ / ("run-" + name + "-" + std::to_string(counter_));
        fs::create_directories(folder);
        std::optional<RconSettings> rcon;
        if (!password.empty()) rcon = RconSettings{rcon_port, password};
        const uint16_t game_port = free_local_port_pair()->first;
        // The temporary stream closes at the end of this statement, so the properties are
        // completely on disk before the process starts.
        std::ofstream(folder / "server.properties", std::ios::binary)
            << write_server_properties(game_port, world(name), std::nullopt, 8, rcon);
        ProcessOptions options;
        options.program = (root_ / "bin" / "java").string();
        // The arguments come from the program's own builder, so the command line names this jar
        // and this world. The search goes by that when it tells MyWorld from MyWorld2.
        options.args = local_server_arguments(jar(), world(name), game_port, false);
        options.stdin_mode = options.stdout_mode = options.stderr_mode = StdioMode::Null;
        options.working_dir = folder.string();
        Result<ChildProcess> started = process_start(options);
        EXPECT_TRUE(started.ok());
        children_.push_back(std::move(started).value());
        standin_folder_ = folder;
        // Without this wait a shutdown could find the world still free and return before it had
        // anything to stop.
        EXPECT_TRUE(eventually([&] { return session_lock_held(saves_ / name); })) << name;
        // Its remote console opens a little after the lock, as the real server's does.
        if (rcon) {
            // The probe only connects and never logs in, so it adds no line to the log whose
            // length the tests check.
            EXPECT_TRUE(eventually(
                [&] { return socket_connect_host("127.0.0.1", rcon_port, std::chrono::seconds(5)).ok(); }));
        }
        return children_.back();
    }

    // The first entry is the program and the rest are its arguments, so the command must not be
    // empty. Output goes to a pipe because the lock holder reports through it.
    ChildProcess& start(std::vector<std::string> command) {
        ProcessOptions options;
        options.program = command.front();
        options.args.assign(command.begin() + 1, command.end());
        options.stdin_mode = StdioMode::Null;
        options.stdout_mode = StdioMode::Pipe;
        options.stderr_mode = StdioMode::Inherit;
        Result<ChildProcess> started = process_start(options);
        EXPECT_TRUE(started.ok());
        children_.push_back(std::move(started).value());
        return children_.back();
    }

    // Another program holding the lock as Java does (an fcntl record lock).
    void hold_lock_in_python(const std::string& name) {
        const fs::path lock = saves_ / name / "session.lock";
        fs::create_directories(lock.parent_path());
        // Mode 'a+' creates the file when it is missing and keeps its content when it is there.
        // The process prints only after lockf has returned, and the long sleep keeps the file
        // open, since the lock goes when the process ends.
        ChildProcess& holder = start({"python3", "-c",
                                      "import fcntl, sys, time\n"
                                      "f = open(sys.argv[1], 'a+')\n"
                                      "fcntl.lockf(f, fcntl.LOCK_EX)\n"
                                      "print('vast', flush=True)\n"
                                      "time.sleep(600)\n",
                                      lock.string()});
        // The read blocks until the holder prints its word, which is the sign that the lock is
        // taken. No polling is needed.
        uint8_t said[8];
        EXPECT_TRUE(holder.stdout_pipe.read(said).ok());
        EXPECT_TRUE(session_lock_held(saves_ / name));
    }

    // Writes the four lines in the order server_pid_parse reads them: id, port, password, world.
    void write_pid(uint32_t id, uint16_t port, const std::string& password, const fs::path& world_path) {
        std::ofstream(singleplayer() / "server.pid", std::ios::binary)
            << id << "\n" << port << "\n" << password << "\n" << world_path.string() << "\n";
    }

    std::vector<std::string> rcon_log() const {
        std::vector<std::string> lines;
        std::ifstream in(standin_folder_ / "fake-server-rcon.txt");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    static bool running(const ChildProcess& child) { return java_process_alive(static_cast<uint32_t>(child.id)); }

    inline static int counter_ = 0;
    fs::path root_;
    fs::path saves_;
    fs::path standin_folder_;
    std::optional<FakeServerEnv> env_;
    // A deque keeps references to its elements valid on push_back. The tests hold such references
    // from start and start_standin while they start further processes; a vector could move the
    // elements away.
    std::deque<ChildProcess> children_;
};

TEST_F(StaleServerTest, ANewStartStopsTheEarlierServerOverRconAndGoesOn) {
    const uint16_t rcon_port = free_local_port_pair()->second;
    ChildProcess& earlier = start_standin("MyWorld", "geheim0123456789", rcon_port);
    write_pid(static_cast<uint32_t>(earlier.id), rcon_port, "geheim0123456789", saves_ / "MyWorld");

    Result<LocalServer> started = local_server_start(world("MyWorld"), std::nullopt, "Steve", 8);
    ASSERT_TRUE(started.ok()) << started.error().message;
    // Exit code 0 shows that the earlier server ended by itself after the stop command. A kill
    // would show as 128 + 9 = 137, as in the tests below.
    EXPECT_EQ(process_wait(earlier).value_or(-1), 0);
    const std::vector<std::string> log = rcon_log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(log[0].ends_with(" login ok")) << log[0];
    EXPECT_TRUE(log[1].ends_with(" command save-all flush")) << log[1];
    EXPECT_TRUE(log[2].ends_with(" command stop")) << log[2];
    // The record must now name the new server, so that a later run can find that one.
    const std::optional<ServerPid> pid = server_pid_parse(file_text(singleplayer() / "server.pid"));
    ASSERT_TRUE(pid.has_value());
    EXPECT_EQ(pid->id, static_cast<uint32_t>(started->child->process.id));
    // The new server is not in children_, so TearDown would not end it.
    local_server_stop_wait(started.value(), 60);
    EXPECT_TRUE(local_server_exited(started.value()));
}

TEST_F(StaleServerTest, StageOneAloneFreesTheWorldAndTheSearchDoesNotRun) {
    const uint16_t rcon_port = free_local_port_pair()->second;
    ChildProcess& earlier = start_standin("MyWorld", "pw", rcon_port);
    write_pid(static_cast<uint32_t>(earlier.id), rcon_port, "pw", saves_ / "MyWorld");
    // The default limits apply. One accepted login and the stop are enough, so neither the kill
    // nor the search may run, and the used record is removed.
    const StaleShutdown done = stale_server_shutdown(saves_ / "MyWorld", singleplayer(), jar());
    EXPECT_EQ(done.rcon_logins, 1u);
    EXPECT_TRUE(done.rcon_stop_sent);
    EXPECT_FALSE(done.recorded_killed);
    EXPECT_FALSE(done.searched);
    EXPECT_FALSE(session_lock_held(saves_ / "MyWorld"));
    EXPECT_FALSE(fs::exists(singleplayer() / "server.pid"));
}

TEST_F(StaleServerTest, AWrongPasswordGivesThreeLoginsNoStopThenTheKill) {
    const uint16_t rcon_port = free_local_port_pair()->second;
    ChildProcess& earlier = start_standin("MyWorld", "echt", rcon_port);
    write_pid(static_cast<uint32_t>(earlier.id), rcon_port, "fout", saves_ / "MyWorld");
    // The stand-in never lets go by itself: a short wait after the logins shows the same.
    const StaleShutdown done =
        stale_server_shutdown(saves_ / "MyWorld", singleplayer(), jar(), StaleServerLimits{1, 30, 500});
    // All three attempts are refused, so no stop may be sent and the recorded process is killed
    // instead. That frees the world, which is why the search stays out of it.
    EXPECT_EQ(done.rcon_logins, 3u);
    EXPECT_FALSE(done.rcon_stop_sent);
    EXPECT_TRUE(done.recorded_killed);
    EXPECT_FALSE(done.searched);
    EXPECT_EQ(process_wait(earlier).value_or(-1), 128 + 9);
    EXPECT_FALSE(session_lock_held(saves_ / "MyWorld"));
    const std::vector<std::string> log = rcon_log();
    ASSERT_EQ(log.size(), 3u);
    long long previous = 0;
    for (const std::string& line : log) {
        EXPECT_TRUE(line.ends_with(" login wrong")) << line;
        // Each log line begins with a time in milliseconds, and stoll stops at the blank after it.
        // Three lines give two gaps; the first line has no predecessor and is passed over while
        // previous is 0. The bound of 450 leaves 50 ms of slack under the pause of 500.
        const long long at = std::stoll(line);
        if (previous) {
            EXPECT_GE(at - previous, 450) << "pauses of 500 ms between the attempts";
        }
        previous = at;
    }
}

TEST_F(StaleServerTest, APortThatIsNoNumberSkipsRconButStillKills) {
    ChildProcess& earlier = start_standin("MyWorld", "pw", free_local_port_pair()->second);
    // Written by hand because write_pid takes only a numeric port. The id still parses, so the
    // kill can go ahead without any login.
    std::ofstream(singleplayer() / "server.pid", std::ios::binary)
        << earlier.id << "\ngeen\npw\n" << (saves_ / "MyWorld").string() << "\n";
    const auto begin = Clock::now();
    const StaleShutdown done = stale_server_shutdown(saves_ / "MyWorld", singleplayer(), jar());
    EXPECT_EQ(done.rcon_logins, 0u);
    EXPECT_TRUE(done.recorded_killed);
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(25)) << "no 30-second wait without a port";
    EXPECT_TRUE(rcon_log().empty());
    EXPECT_FALSE(session_lock_held(saves_ / "MyWorld"));
}

TEST_F(StaleServerTest, TheSearchKillsAStandInWithoutServerPidAndSparesMyWorld2AndSleep) {
    ChildProcess& other = start_standin("MyWorld2");
    ChildProcess& serving = start_standin("MyWorld");
    const StaleShutdown done = stale_server_shutdown(saves_ / "MyWorld", singleplayer(), jar());
    EXPECT_TRUE(done.searched);
    EXPECT_EQ(done.search_killed, (std::vector<uint32_t>{static_cast<uint32_t>(serving.id)}));
    EXPECT_EQ(process_wait(serving).value_or(-1), 128 + 9);
    EXPECT_FALSE(session_lock_held(saves_ / "MyWorld"));
    EXPECT_TRUE(running(other));
    EXPECT_TRUE(session_lock_held(saves_ / "MyWorld2"));

    // Another program holds MyWorld now; "server.pid" names a plain sleep.
    hold_lock_in_python("MyWorld");
    ChildProcess& sleeper = start({"sleep", "600"});
    write_pid(static_cast<uint32_t>(sleeper.id), 1, "pw", saves_ / "MyWorld");
    // The Python holder never lets go, so the waits run out in full; the short limits keep that
    // brief.
    const StaleShutdown again =
        stale_server_shutdown(saves_ / "MyWorld", singleplayer(), jar(), StaleServerLimits{1, 1, 500});
    EXPECT_FALSE(again.recorded_killed);
    EXPECT_TRUE(again.searched);
    EXPECT_TRUE(again.search_killed.empty());
    // A failed call is turned into an exit code of 0 and so counts as ended. The check passes only
    // when the call worked and reported no exit yet.
    EXPECT_FALSE(process_try_wait(sleeper).value_or(std::optional<int>(0)).has_value()) << "sleep still runs";
    EXPECT_TRUE(running(other));
    EXPECT_TRUE(fs::exists(singleplayer() / "server.pid")) << "a record of no Java process stays";

    // The recorded id is a Java process, but one that serves another world: it is
    // never ended for this one.
    write_pid(static_cast<uint32_t>(other.id), 1, "pw", saves_ / "MyWorld");
    const StaleShutdown third =
        stale_server_shutdown(saves_ / "MyWorld", singleplayer(), jar(), StaleServerLimits{1, 1, 500});
    EXPECT_FALSE(third.recorded_killed);
    EXPECT_TRUE(third.search_killed.empty());
    EXPECT_TRUE(running(other));
    // Unlike the record that named the sleep, this one is removed, although the process it names
    // is spared.
    EXPECT_FALSE(fs::exists(singleplayer() / "server.pid"));
}

// There is no record and no Java process serves the world, so the start has nothing to end and can
// only wait for the lock. The lower bound of 9.5 seconds leaves half a second of slack under the
// full wait.
TEST_F(StaleServerTest, AWorldHeldByAnotherProgramIsReportedAfterTheWait) {
    hold_lock_in_python("MyWorld");
    const auto begin = Clock::now();
    Result<LocalServer> refused = local_server_start(world("MyWorld"), std::nullopt, "Steve", 8);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message,
              "Deze wereld is al open in een ander programma (bijvoorbeeld Minecraft). Sluit hem daar eerst.");
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(9500)) << "the 10-second wait of the search";
}

}  // namespace stale_server_test
}  // namespace
