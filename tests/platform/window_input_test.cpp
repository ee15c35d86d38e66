// The window's input as the game sees it: a probe program opens the window through
// the platform layer and prints each event; xdotool (and, for a lone right Shift, a
// small XTEST tool) plays keys, text, buttons, the wheel and motion into it; the lines
// must match one table. The table is the contract every input handler reads: Windows
// virtual-key codes, Char only for whole basic-plane characters that are not controls.
// The Windows probe runs the same table under Wine (scripts/test-windows.sh names it in
// ZARN_WINDOW_PROBE_WINE); the few steps where Wine's X11 driver reports something no
// Windows does carry Wine's lines beside the table's, each with the reason.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "platform/clock.h"
#include "platform/env.h"
#include "platform/process.h"
#include "support/platform_skip.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {

struct InputStep {
    std::vector<std::string> command;   // a program and its arguments; "{window}" is the probe's window
    std::vector<std::string> expected;  // the probe's lines this step adds
    std::optional<std::vector<std::string>> under_wine = std::nullopt;  // Wine's lines, where they differ
};

// Wine gives a key symbol that its start-up keyboard table does not place (one bound to
// a spare key code, as the tool does for é, the emoji and the C1 control) the key code
// VK_NONAME (252) and scan code 0, and its ToUnicodeEx then finds no X key code for it:
// a key event, never a character. Windows keyboard layouts have no such keys.
const std::vector<std::string> kWineUnplacedKey = {"Key 1 252", "Key 0 252"};

const std::string kTools = test_source_path("/tests/tools/");

// Keys first (the pointer starts outside the window), then the pointer moves in.
const std::vector<InputStep> kSteps = {
    {{"xdotool", "key", "w"}, {"Key 1 87", "Char 119", "Key 0 87"}},
    {{"xdotool", "key", "space"}, {"Key 1 32", "Char 32", "Key 0 32"}},
    {{"xdotool", "key", "F3"}, {"Key 1 114", "Key 0 114"}},
    {{"python3", kTools + "x_fake_key.py", "Shift_R"}, {"Key 1 16", "Key 1 161", "Key 0 16", "Key 0 161"}},
    {{"python3", kTools + "x_fake_key.py", "Shift_L"}, {"Key 1 16", "Key 0 16"}},
    {{"xdotool", "key", "Delete"}, {"Key 1 46", "Key 0 46"}},          // DEL: a key, no character
    {{"xdotool", "key", "Escape"}, {"Key 1 27", "Key 0 27"}},
    {{"xdotool", "type", "a"}, {"Key 1 65", "Char 97", "Key 0 65"}},
    {{"python3", kTools + "x_fake_key.py", "eacute"}, {"Char 233"}, kWineUnplacedKey},  // é: text without a key code of its own
    {{"python3", kTools + "x_fake_key.py", "U1F600"}, {}, kWineUnplacedKey},            // an emoji: beyond the basic plane
    {{"python3", kTools + "x_fake_key.py", "U0085"}, {}, kWineUnplacedKey},             // a C1 control
    // Held past the repeat delay: the repeats bring characters (folded into one line
    // below) but never another Key event.
    {{"xdotool", "keydown", "a", "sleep", "0.8", "keyup", "a"}, {"Key 1 65", "Char 97", "Key 0 65"}},
    // Wine 8 turns every pointer motion outside a cursor clip into a raw-input record
    // marked relative, holding the pointer's move, so a warp reads as a mouse moved by
    // hand; Windows marks absolute input MOUSE_MOVE_ABSOLUTE, which the window drops.
    {{"xdotool", "mousemove", "--window", "{window}", "100", "100"}, {"MouseMove 100 100"},
     std::vector<std::string>{"RawMouse", "MouseMove 100 100"}},
    {{"xdotool", "click", "3"}, {"RightDown", "RightUp"}},
    {{"xdotool", "click", "2"}, {"MiddleDown"}},                       // no middle-up event
    {{"xdotool", "click", "4", "click", "5"}, {"Wheel 1", "Wheel -1"}},
    // Relative motion: raw motion and the pointer's new place; an absolute warp above
    // gave no raw motion.
    {{"xdotool", "mousemove_relative", "3", "4"}, {"RawMouse", "MouseMove 103 104"}},
    {{"xdotool", "click", "1"}, {"LeftDown", "grab 1", "LeftUp"}},
    {{"xdotool", "windowfocus", "{root}"}, {"Focus 0", "grab 0"}},     // focus loss lets the grab go
    // Wine activates a window before it passes the close request on, as a click on the
    // close button of an inactive window does on Windows.
    {{"python3", kTools + "x_close_window.py", "{window}"}, {"Close"}, std::vector<std::string>{"Focus 1", "Close"}},
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.ends_with('\r')) line.pop_back();  // the Windows probe writes text-mode lines
        // A held key's repeated characters count as one.
        if (line.starts_with("Char") && !lines.empty() && lines.back() == line) continue;
        lines.push_back(line);
    }
    return lines;
}

// Plays the table into the probe that `probe_options` start and compares its lines.
void play_table(ProcessOptions probe_options, bool wine) {
    probe_options.stdin_mode = StdioMode::Null;
    probe_options.stdout_mode = StdioMode::Pipe;
    probe_options.stderr_mode = StdioMode::Pipe;
    auto probe = process_start(probe_options);
    ASSERT_TRUE(probe.ok()) << probe.error().message;
    const std::string window = x_wait_for_window(probe->id, "Zarn probe");
    ASSERT_FALSE(window.empty());
    std::string root = x_tool_output("xwininfo", {"-root"});
    root = root.substr(root.find("Window id: ") + 11);
    root = root.substr(0, root.find(' '));

    std::vector<std::string> expected = {"ready", "Focus 1"};
    if (wine) {
        // Windows sizes a new window with WM_SIZE; Wine's windows take the X input focus
        // only from a window manager or by request, and Xvfb runs none.
        expected.push_back("Resize 320 240");
        (void)x_tool_output("xdotool", {"windowfocus", "--sync", window});
        ASSERT_EQ(x_tool_output("xdotool", {"getwindowfocus"}), window + "\n") << "the probe did not take the focus";
    }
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
        const std::vector<std::string>& lines = wine && step.under_wine ? *step.under_wine : step.expected;
        expected.insert(expected.end(), lines.begin(), lines.end());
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

TEST(WindowInput, EventsMatchTheTable) {
    ZARN_SKIP_ON_WINDOWS("xdotool drives an X11 window from the Linux side");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    ProcessOptions options;
    options.program = test_binary_path("/zarn_window_probe");
    play_table(options, false);
}

TEST(WindowInput, WindowsProgramUnderWineMatchesTheTable) {
    ZARN_SKIP_ON_WINDOWS("xdotool drives an X11 window from the Linux side");
    const std::optional<std::string> exe = env_get("ZARN_WINDOW_PROBE_WINE");
    if (!exe || exe->empty())
        GTEST_SKIP() << "ZARN_WINDOW_PROBE_WINE names no Windows probe (scripts/test-windows.sh sets it)";
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    ProcessOptions options;
    options.program = "wine";
    options.args = {*exe};
    play_table(options, true);
}

}  // namespace
