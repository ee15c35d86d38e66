// The window's input as the game sees it: a probe program opens the window through
// the platform layer and prints each event; xdotool (and, for a lone right Shift, a
// small XTEST tool) plays keys, text, buttons, the wheel and motion into it; the lines
// must match one table. The table is the contract every input handler reads: Windows
// virtual-key codes, Char only for whole basic-plane characters that are not controls.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/clock.h"
#include "platform/process.h"
#include "support/platform_skip.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {

struct InputStep {
    std::vector<std::string> command;   // a program and its arguments; "{window}" is the probe's window
    std::vector<std::string> expected;  // the probe's lines this step adds
};

const std::string kTools = ZARN_SOURCE_DIR "/tests/tools/";

// Keys first (the pointer starts outside the window), then the pointer moves in.
const std::vector<InputStep> kSteps = {
    {{"xdotool", "key", "w"}, {"Key 1 87", "Char 119", "Key 0 87"}},
    {{"xdotool", "key", "space"}, {"Key 1 32", "Char 32", "Key 0 32"}},
    {{"xdotool", "key", "F3"}, {"Key 1 114", "Key 0 114"}},
    {{"python3", kTools + "x_fake_key.py", "Shift_R"}, {"Key 1 16", "Key 1 161", "Key 0 16", "Key 0 161"}},
    {{"python3", kTools + "x_fake_key.py", "Shift_L"}, {"Key 1 16", "Key 0 16"}},
    {{"xdotool", "key", "Delete"}, {"Key 1 46", "Key 0 46"}},          // DEL: a key, no character
    {{"xdotool", "key", "Escape"}, {"Key 1 27", "Key 0 27"}},
    {{"xdotool", "type", "\xC3\xA9"}, {"Char 233"}},                   // é
    {{"xdotool", "type", "\xF0\x9F\x98\x80"}, {}},                     // an emoji: beyond the basic plane
    {{"xdotool", "type", "\xC2\x85"}, {}},                             // a C1 control
    // Held past the repeat delay: the repeats bring characters (folded into one line
    // below) but never another Key event.
    {{"xdotool", "keydown", "a", "sleep", "0.8", "keyup", "a"}, {"Key 1 65", "Char 97", "Key 0 65"}},
    {{"xdotool", "mousemove", "--window", "{window}", "100", "100"}, {"MouseMove 100 100"}},
    {{"xdotool", "click", "3"}, {"RightDown", "RightUp"}},
    {{"xdotool", "click", "2"}, {"MiddleDown"}},                       // no middle-up event
    {{"xdotool", "click", "4", "click", "5"}, {"Wheel 1", "Wheel -1"}},
    // Relative motion: raw motion and the pointer's new place; an absolute warp above
    // gave no raw motion.
    {{"xdotool", "mousemove_relative", "3", "4"}, {"RawMouse", "MouseMove 103 104"}},
    {{"xdotool", "click", "1"}, {"LeftDown", "grab 1", "LeftUp"}},
    {{"xdotool", "windowfocus", "{root}"}, {"Focus 0", "grab 0"}},     // focus loss lets the grab go
    {{"python3", kTools + "x_close_window.py", "{window}"}, {"Close"}},
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // A held key's repeated characters count as one.
        if (line.starts_with("Char") && !lines.empty() && lines.back() == line) continue;
        lines.push_back(line);
    }
    return lines;
}

TEST(WindowInput, EventsMatchTheTable) {
    ZARN_SKIP_ON_WINDOWS("xdotool drives an X11 window from the Linux side");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    ProcessOptions options;
    options.program = ZARN_BINARY_DIR "/zarn_window_probe";
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    options.stderr_mode = StdioMode::Pipe;
    auto probe = process_start(options);
    ASSERT_TRUE(probe.ok()) << probe.error().message;
    const std::string window = x_wait_for_window(probe->id, "Zarn probe");
    ASSERT_FALSE(window.empty());
    std::string root = x_tool_output("xwininfo", {"-root"});
    root = root.substr(root.find("Window id: ") + 11);
    root = root.substr(0, root.find(' '));

    std::vector<std::string> expected = {"ready", "Focus 1"};
    for (const InputStep& step : kSteps) {
        std::vector<std::string> args(step.command.begin() + 1, step.command.end());
        for (std::string& arg : args) {
            if (arg == "{window}") arg = window;
            if (arg == "{root}") arg = root;
        }
        ProcessOptions tool;
        tool.program = step.command[0];
        tool.args = args;
        tool.stdin_mode = StdioMode::Null;
        auto child = process_start(tool);
        ASSERT_TRUE(child.ok());
        ASSERT_EQ(process_wait(*child).value_or(-1), 0) << step.command[0] << " " << step.command[1];
        expected.insert(expected.end(), step.expected.begin(), step.expected.end());
        // Let the probe drain this step before the next, so a fault names its step.
        clock_sleep_millis(100);
    }
    CommunicateLimits limits;
    limits.timeout_millis = 20000;
    auto output = process_communicate(*probe, "", limits);
    ASSERT_TRUE(output.ok());
    EXPECT_EQ(output->exit_code, 0) << output->err;
    EXPECT_EQ(lines_of(output->out), expected) << output->out;
}

}  // namespace
