// The launcher program end to end: tests/tools/launcher_table.py starts `zarn` with a
// home of its own and a stand-in browser, and talks to it with curl, http.client and
// raw sockets. Each scenario is one test here.
#include <gtest/gtest.h>

#include "platform/process.h"
#include "support/platform_skip.h"

namespace {

void run_scenario(const char* scenario) {
    ProcessOptions options;
    options.program = "python3";
    options.args = {ZARN_SOURCE_DIR "/tests/tools/launcher_table.py", scenario, "--zarn", ZARN_BINARY_DIR "/zarn"};
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    options.stderr_mode = StdioMode::Pipe;
    Result<ChildProcess> child = process_start(options);
    ASSERT_TRUE(child) << child.error().message;
    CommunicateLimits limits;
    limits.timeout_millis = 180000;
    Result<ProcessOutput> out = process_communicate(*child, "", limits);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->end, CommunicateEnd::Exited);
    EXPECT_EQ(out->exit_code, 0) << out->out << out->err;
}

class LauncherProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(LauncherProgram, Scenario) {
    ZARN_SKIP_ON_WINDOWS("starts python3 and a stand-in browser script");
    run_scenario(GetParam());
}

// table: access, page policy, reader bounds, slow clients, client ids, file modes;
// second-start: the focus hand-over; quit; idle: the window-closed exit and the
// printed address without a browser; kill-during-save: the store survives kill -9.
INSTANTIATE_TEST_SUITE_P(Scenarios, LauncherProgram,
                         ::testing::Values("table", "second-start", "quit", "idle", "kill-during-save"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
