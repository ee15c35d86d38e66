// The launcher program end to end: tests/tools/launcher_table.py starts `zarn` with a
// home of its own and a stand-in browser, and talks to it with curl, http.client and
// raw sockets. Each scenario is one test here.
#include <gtest/gtest.h>

#include "tool_run.h"
#include "support/platform_skip.h"
#include "support/x_display.h"
#include "support/x_tools.h"
#include "support/test_paths.h"

namespace {

class LauncherProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(LauncherProgram, Scenario) {
    ZARN_SKIP_ON_WINDOWS("starts python3 and a stand-in browser script");
    expect_tool_passes("python3", {test_source_path("/tests/tools/launcher_table.py"), GetParam(), "--zarn",
                                   test_binary_path("/zarn")});
}

// table: access, page policy, reader bounds, slow clients, client ids, file modes;
// second-start: the focus hand-over; quit; idle: the window-closed exit and the
// printed address without a browser, and a browser that ends before the page loads;
// kill-during-save: the store survives kill -9; idle-connections: 1,000 connections
// that send nothing do not keep requests out; three-starts: one launcher per home,
// also beside a busy one; stale-port: a dead launcher's port in other hands gets
// neither the token nor the hand-over; hardware: the probe's facts in the state; play:
// refusals, a first play that fetches the game data, and a failed game's notice.
INSTANTIATE_TEST_SUITE_P(Scenarios, LauncherProgram,
                         ::testing::Values("table", "second-start", "quit", "idle", "kill-during-save",
                                           "idle-connections", "three-starts", "stale-port", "hardware", "play"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

// The real game from "Spelen" on the test's X server: its window appears, and closing
// it or "/api/stop" ends it; the launcher adds the play time and posts no failure.
TEST(LauncherProgramWindow, PlaysTheRealGameUntilClosedOrStopped) {
    ZARN_SKIP_ON_WINDOWS("starts python3 and drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    expect_tool_passes("python3", {test_source_path("/tests/tools/launcher_table.py"), "window", "--zarn",
                                   test_binary_path("/zarn")});
}

}  // namespace
