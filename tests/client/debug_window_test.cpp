// `zarn play` on the scripted server with F3 pressed: the debug overlay's grey panels
// lie over the world at both top corners, and F3 again takes them away. The texts
// come in the built-in font, as they do without game files. At 1280 x 720 the GUI
// scale is 3; the left panels start one unit from the edge, the right ones end one
// unit from it, and both rows of text start two units from the top.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <optional>

#include "client/game_process_fixture.h"
#include "platform/clock.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {
namespace debug_window_test {

using DebugWindow = GameProcessTest;
using ScreenRgb = std::array<int, 3>;

constexpr uint64_t kDebugPatienceMillis = 90'000;
constexpr double kPanelGrey = 0.3137, kPanelAlpha = 0.5647;

// A pixel of the panel over what lay beneath it, as straight alpha blends it.
ScreenRgb over_panel(const ScreenRgb& below) {
    ScreenRgb out{};
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<int>(std::lround(kPanelGrey * 255 * kPanelAlpha + below[c] * (1 - kPanelAlpha)));
    return out;
}

// Waits until the pixel is within the tolerance of the colour; the last pixel read.
ScreenRgb wait_pixel(const std::string& info, int x, int y, const ScreenRgb& colour, int tolerance) {
    ScreenRgb pixel{-1, -1, -1};
    const uint64_t deadline = clock_monotonic_millis() + kDebugPatienceMillis;
    while (clock_monotonic_millis() < deadline) {
        pixel = x_window_pixel(info, x, y);
        if (colour_distance(pixel, colour) <= tolerance) break;
        clock_sleep_millis(50);
    }
    return pixel;
}

TEST_F(DebugWindow, F3LaysTheDebugPanelsOverTheWorldAndF3AgainTakesThemAway) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    TestJar jar;
    jar.texture("gui/sprites/hud/hotbar", test_png_filled(182, 22, 40, 80, 160));
    const std::filesystem::path data = data_folder_with(jar);
    const std::filesystem::path signals = signals_folder();
    std::optional<ScriptedPeer> peer = start_peer(
        "python3", {test_source_path("/tests/tools/play_scenarios.py"), "play-hud", "--seconds", "600", "--signals",
                    signals.string()});
    ASSERT_TRUE(peer);
    auto child = start_game({{"ZARN_DATA", data.string()}}, {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    EndsTheGame game{*child};
    const std::string window = x_wait_for_window(child->id, "Zarn Client", kDebugPatienceMillis);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string info = x_tool_output("xwininfo", {"-id", window});
    // The world is up once the hotbar shows; the sky above it is the backdrop.
    wait_near(info, 370, 658, {40, 80, 160}, 3);
    (void)x_tool_output("xdotool", {"windowfocus", "--sync", window});

    // Left of the first left line's text (x 2 units) and right of the first right
    // line's text (it ends 3 units from the right edge), both on row 0.
    const std::array<std::array<int, 2>, 2> probes{{{4, 10}, {1275, 10}}};
    std::array<ScreenRgb, 2> backdrop{};
    for (size_t i = 0; i < probes.size(); ++i) backdrop[i] = x_window_pixel(info, probes[i][0], probes[i][1]);

    (void)x_tool_output("xdotool", {"key", "F3"});
    for (size_t i = 0; i < probes.size(); ++i) {
        const ScreenRgb wanted = over_panel(backdrop[i]);
        const ScreenRgb seen = wait_pixel(info, probes[i][0], probes[i][1], wanted, 6);
        EXPECT_LE(colour_distance(seen, wanted), 6)
            << "at " << probes[i][0] << ": (" << seen[0] << ", " << seen[1] << ", " << seen[2] << "), wanted ("
            << wanted[0] << ", " << wanted[1] << ", " << wanted[2] << ")";
    }
    keep_screenshot(window, "debug-screen.png");
    (void)x_tool_output("xdotool", {"key", "F3"});
    for (size_t i = 0; i < probes.size(); ++i) {
        const ScreenRgb seen = wait_pixel(info, probes[i][0], probes[i][1], backdrop[i], 6);
        EXPECT_LE(colour_distance(seen, backdrop[i]), 6) << "the panel stayed at " << probes[i][0];
    }
    close_window_and_finish(window, *child, game);
    EXPECT_EQ(peer->wait(), 0);
}

}  // namespace debug_window_test
}  // namespace
