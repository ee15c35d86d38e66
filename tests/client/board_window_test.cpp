// `zarn play` on the scripted server's play-board scenario: the boss bars, the
// scoreboard sidebar and, with Tab held, the player list read off the screen. The jar
// holds flat-coloured boss-bar sprites; the shades are checked against the sky the
// same pixel showed without them. At 1280 x 720 the GUI scale is 3 and the frame
// 427 x 240 units, its middle at 213.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "client/game_process_fixture.h"
#include "platform/clock.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {

using BoardWindow = GameProcessTest;
using ScreenRgb = std::array<int, 3>;

constexpr uint64_t kPatienceMillis = 90'000;
constexpr ScreenRgb kPinkBack{10, 10, 200}, kPinkProgress{220, 160, 20}, kBlueProgress{20, 200, 60};

// The colour a translucent black (then optionally white) layer over `under` gives.
ScreenRgb shaded(const ScreenRgb& under, double black_alpha, double white_alpha = 0) {
    ScreenRgb out{};
    for (int c = 0; c < 3; ++c) {
        const double v = under[c] * (1 - black_alpha);
        out[c] = static_cast<int>(std::lround(v * (1 - white_alpha) + 255 * white_alpha));
    }
    return out;
}

// Waits until pixel (x, y) is within `tolerance` of what `wanted` makes of the pixel
// at (ux, uy), read at the same time; false when the wait ran out.
bool wait_relative(const std::string& info, int x, int y, int ux, int uy,
                   const std::function<ScreenRgb(const ScreenRgb&)>& wanted, int tolerance, std::string& seen) {
    const uint64_t deadline = clock_monotonic_millis() + kPatienceMillis;
    while (clock_monotonic_millis() < deadline) {
        const ScreenRgb pixel = x_window_pixel(info, x, y), under = x_window_pixel(info, ux, uy);
        const ScreenRgb expected = wanted(under);
        seen = "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) +
               ") for (" + std::to_string(expected[0]) + ", " + std::to_string(expected[1]) + ", " +
               std::to_string(expected[2]) + ")";
        if (pixel[0] >= 0 && under[0] >= 0 && colour_distance(pixel, expected) <= tolerance) return true;
        clock_sleep_millis(50);
    }
    return false;
}

void xdotool(std::vector<std::string> args) { (void)x_tool_output("xdotool", std::move(args)); }

TEST_F(BoardWindow, BossBarsSidebarAndThePlayerListWhileTabIsHeld) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    TestJar jar;
    jar.texture("gui/sprites/boss_bar/pink_background", test_png_filled(182, 5, kPinkBack[0], kPinkBack[1], kPinkBack[2]))
        .texture("gui/sprites/boss_bar/pink_progress",
                 test_png_filled(182, 5, kPinkProgress[0], kPinkProgress[1], kPinkProgress[2]))
        .texture("gui/sprites/boss_bar/blue_background", test_png_filled(182, 5, 90, 90, 90))
        .texture("gui/sprites/boss_bar/blue_progress",
                 test_png_filled(182, 5, kBlueProgress[0], kBlueProgress[1], kBlueProgress[2]));
    const std::filesystem::path data = data_folder_with(jar);
    // No drifting clouds: the sky behind the shades holds still between readings.
    std::ofstream(folder_ / "zarn-settings.txt") << "clouds=false\n";

    ScratchFile record;
    std::optional<ScriptedPeer> peer = start_peer(
        "python3", {test_source_path("/tests/tools/play_scenarios.py"), "play-board", "--seconds", "600", "--record",
                    record.path.string()});
    ASSERT_TRUE(peer);
    auto child = start_game({{"ZARN_DATA", data.string()}}, {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    const std::string window = x_wait_for_window(child->id, "Zarn Client", kPatienceMillis);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string info = x_tool_output("xwininfo", {"-id", window});

    // The pink bar at (122, 12), half of its 182 columns in progress; the blue one full
    // 19 units lower.
    wait_near(info, 400, 42, kPinkProgress, 3);
    wait_near(info, 880, 42, kPinkBack, 3);
    wait_near(info, 880, 99, kBlueProgress, 3);

    // The sidebar's three lines end at y 129 on the right edge: its title band (black at
    // 0.4) from 92 to 101, its body (black at 0.3) from 101 to 129, each checked against
    // the sky just outside.
    std::string seen;
    EXPECT_TRUE(wait_relative(info, 1270, 277, 1270, 272, [](const ScreenRgb& sky) { return shaded(sky, 0.4); }, 6, seen))
        << "title band " << seen;
    EXPECT_TRUE(wait_relative(info, 1270, 385, 1270, 391, [](const ScreenRgb& sky) { return shaded(sky, 0.3); }, 6, seen))
        << "sidebar body " << seen;

    // Tab held: 25 players in two columns of 13 under one header line. Between the
    // columns (x 211 to 216) only the shade lies; at the end of a left-column row the
    // row's white lies over it. Row 2 (y 38 to 46) is clear of the boss bars.
    const ScreenRgb sky_gap = x_window_pixel(info, 640, 126), sky_row = x_window_pixel(info, 631, 126);
    xdotool({"keydown", "Tab"});
    const auto same_as = [](const ScreenRgb& wanted) { return [wanted](const ScreenRgb&) { return wanted; }; };
    EXPECT_TRUE(wait_relative(info, 640, 126, 640, 126, same_as(shaded(sky_gap, 0.5)), 6, seen)) << "gap " << seen;
    EXPECT_TRUE(wait_relative(info, 631, 126, 631, 126, same_as(shaded(sky_row, 0.5, 0.125)), 6, seen))
        << "row " << seen;
    keep_screenshot(window, "player-list.png");
    xdotool({"keyup", "Tab"});
    EXPECT_TRUE(wait_relative(info, 640, 126, 640, 126, same_as(sky_gap), 6, seen)) << "after Tab " << seen;
    close_window_and_finish(window, *child);
    EXPECT_EQ(peer->wait(), 0);
}

}  // namespace
