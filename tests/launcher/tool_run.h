// Runs one of the launcher's end-to-end test tools (tests/tools/launcher_*) to its end
// and expects it to exit with 0; its output is shown when it does not.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"

inline void expect_tool_passes(const std::string& program, const std::vector<std::string>& args) {
    ProcessOptions options;
    options.program = program;
    options.args = args;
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
