// `zarn menu` with a singleplayer world open when its window is closed: the player
// clicks through the title menu to a new world, which runs on the stand-in server
// (tests/tools/FakeServer.java) and is joined through its relay to the scripted play
// server; closing the window then lets the server save and end, and the game leaves
// no Java process behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "client/game_process_fixture.h"
#include "platform/file_lock.h"
#include "support/fake_server.h"
#include "support/file_text.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {
namespace local_world_window_test {

namespace fs = std::filesystem;

using LocalWorldWindow = GameProcessTest;

void xdotool_run(std::vector<std::string> args) { (void)x_tool_output("xdotool", std::move(args)); }

// A left click on a window pixel of the 1280 x 720 window (gui scale 3).
void click_at(const std::string& window, int x, int y) {
    xdotool_run({"mousemove", "--window", window, std::to_string(x), std::to_string(y)});
    clock_sleep_millis(100);
    xdotool_run({"click", "1"});
}

// Whether a process with this id still runs (a finished one waiting to be reaped
// does not count).
bool process_alive(long pid) {
    const std::string stat = file_text("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

// Every running process whose command line names `text`.
std::vector<long> processes_naming(const std::string& text) {
    std::vector<long> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string command = file_text(entry.path() / "cmdline");
        for (char& c : command)
            if (c == '\0') c = ' ';
        const long pid = std::stol(name);
        if (command.find(text) != std::string::npos && process_alive(pid)) found.push_back(pid);
    }
    return found;
}

// Ends, when the test ends, every stand-in still running on this test's jar, so a
// failed run leaves none behind.
struct EndsStandIns {
    std::string jar;
    ~EndsStandIns() {
        for (long pid : processes_naming(jar)) (void)x_tool_output("kill", {"-KILL", std::to_string(pid)});
    }
};

TEST_F(LocalWorldWindow, ClosingTheGameWhileAWorldRunsLeavesNoServerBehind) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools and the stand-in server through a shell script");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    if (!FakeServerRoot::get()) GTEST_SKIP() << "no JDK (javac) to build the stand-in server";
    const fs::path root = *FakeServerRoot::get();
    const fs::path data = data_folder_with(TestJar{});
    fs::copy_file(root / "data" / "server-26.3.jar", data / "server-26.3.jar");
    fs::create_directories(data / "singleplayer");
    std::ofstream(data / "singleplayer" / "eula.txt", std::ios::binary) << "eula=true\n";

    const EndsStandIns ends_stand_ins{(data / "server-26.3.jar").string()};
    std::optional<ScriptedPeer> peer = start_peer(
        "python3", {test_source_path("/tests/tools/play_scenarios.py"), "hold-play", "--seconds", "300"});
    ASSERT_TRUE(peer);
    auto child = start_game({{"ZARN_DATA", data.string()},
                             {"PATH", (root / "bin").string() + ":/usr/bin:/bin"},
                             {"HOME", folder_.string()},
                             {"FAKE_SERVER_MODE", ""},
                             {"FAKE_SERVER_RELAY", std::to_string(peer->port)}});
    ASSERT_TRUE(child.ok()) << child.error().message;
    EndsTheGame ends{*child};
    const std::string window = x_wait_for_window(child->id, "Zarn Client");
    ASSERT_FALSE(window.empty()) << "no window appeared";
    xdotool_run({"windowfocus", "--sync", window});

    // "Singleplayer", then "Nieuwe wereld maken", then Enter on the form; again until
    // the server has started, since the first clicks may reach the loading screen.
    bool started = false;
    for (const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
         !started && clock_monotonic_millis() < deadline;) {
        click_at(window, 640, 354);
        clock_sleep_millis(400);
        click_at(window, 870, 594);
        clock_sleep_millis(400);
        xdotool_run({"key", "Return"});
        for (int i = 0; i < 60 && !started; ++i) {
            started = log_text().find("Singleplayer: Nieuwe wereld (poort ") != std::string::npos;
            if (!started) clock_sleep_millis(50);
        }
    }
    ASSERT_TRUE(started) << log_text();
    bool spawned = false;
    for (const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
         !spawned && clock_monotonic_millis() < deadline;) {
        spawned = log_text().find("Gespawnd op") != std::string::npos;
        if (!spawned) clock_sleep_millis(50);
    }
    ASSERT_TRUE(spawned) << log_text();

    // The server's process id and world, as the game noted them for a later start.
    const fs::path pid_file = data / "singleplayer" / "server.pid";
    std::istringstream noted(file_text(pid_file));
    long java_pid = 0;
    std::string rcon_port, password, world_path;
    noted >> java_pid >> rcon_port >> password;
    std::getline(noted >> std::ws, world_path);
    ASSERT_GT(java_pid, 0) << file_text(pid_file);
    EXPECT_TRUE(process_alive(java_pid));
    EXPECT_TRUE(file_locked_by_other(fs::path(world_path) / "session.lock"));

    close_window_and_finish(window, *child, ends);
    // The server had its stop and ended with the game; nothing of it runs on.
    for (int i = 0; i < 100 && process_alive(java_pid); ++i) clock_sleep_millis(50);
    EXPECT_FALSE(process_alive(java_pid));
    EXPECT_TRUE(processes_naming(ends_stand_ins.jar).empty());
    EXPECT_FALSE(file_locked_by_other(fs::path(world_path) / "session.lock"));
    EXPECT_FALSE(fs::exists(pid_file));
    if (HasFailure()) std::printf("%s\n", log_text().c_str());
}

}  // namespace local_world_window_test
}  // namespace
