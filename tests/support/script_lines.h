// Running a Python reference script of tests/tools/ in one of its modes: the input
// lines go to its standard input, its output lines come back.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/test_paths.h"

inline std::vector<std::string> script_lines(const std::string& script, const std::string& mode,
                                             const std::string& input) {
    ProcessOptions options;
    options.program = "python3";
    options.args = {test_source_path("/tests/tools/") + script, mode};
    options.stdin_mode = options.stdout_mode = StdioMode::Pipe;
    auto child = process_start(options);
    EXPECT_TRUE(child.ok()) << child.error().message;
    if (!child.ok()) return {};
    auto out = process_communicate(child.value(), input);
    EXPECT_TRUE(out.ok());
    EXPECT_EQ(out->exit_code, 0) << out->err;
    std::vector<std::string> lines;
    std::istringstream s(out->out);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}
