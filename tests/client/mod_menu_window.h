// The mod menu in a game window that a test drives: Right Shift (a lone right Shift
// key) until the menu's panel shows beside the cards. A press may come before the
// player is placed, so it is pressed again until the panel is there.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "support/test_paths.h"
#include "support/x_tools.h"

inline constexpr std::array<int, 3> kModMenuPanelFill{21, 23, 28};

inline bool mod_menu_open_by_right_shift(const std::string& info, uint64_t patience_millis) {
    const auto shown = [&] { return colour_distance(x_window_pixel(info, 1135, 300), kModMenuPanelFill) <= 3; };
    const uint64_t deadline = clock_monotonic_millis() + patience_millis;
    while (!shown() && clock_monotonic_millis() < deadline) {
        (void)x_tool_output("python3", {test_source_path("/tests/tools/x_fake_key.py"), "Shift_R"});
        // A press gets a second and a half to show the panel before the next; the panel
        // is looked for all through it, so a press that works is not waited out.
        const uint64_t next_press = clock_monotonic_millis() + 1500;
        while (!shown() && clock_monotonic_millis() < next_press) clock_sleep_millis(50);
    }
    return shown();
}
