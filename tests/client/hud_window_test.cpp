// `zarn play` in survival on the scripted server, the HUD read off the screen. The
// jar holds flat-coloured HUD sprites, so each probe knows its colour; the texts come
// in the built-in font, as they do without game files. At 1280 x 720 the GUI scale is
// 3 and the frame 427 x 240 units, its middle at 213.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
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
namespace hud_window_test {

using HudWindow = GameProcessTest;
using ScreenRgb = std::array<int, 3>;

constexpr uint64_t kPatienceMillis = 90'000;

constexpr ScreenRgb kHotbar{40, 80, 160}, kFullHeart{200, 20, 20}, kHalfHeart{20, 200, 20}, kEmptyHeart{30, 30, 30};
constexpr ScreenRgb kLevelGreen{128, 255, 32};  // (0.502, 1.0, 0.125)

struct Box {
    int x, y, width, height;
};

// Waits until some pixel of the box passes `test` (with `present`), or until none does
// (without); false when the wait ran out.
bool wait_box(const std::string& info, Box box, const std::function<bool(const ScreenRgb&)>& test, bool present) {
    const uint64_t deadline = clock_monotonic_millis() + kPatienceMillis;
    while (clock_monotonic_millis() < deadline) {
        const std::vector<ScreenRgb> pixels = x_window_pixels(info, box.x, box.y, box.width, box.height);
        if (!pixels.empty() && std::any_of(pixels.begin(), pixels.end(), test) == present) return true;
        clock_sleep_millis(50);
    }
    return false;
}

bool near(const ScreenRgb& pixel, const ScreenRgb& wanted, int tolerance) {
    return colour_distance(pixel, wanted) <= tolerance;
}
bool whitish(const ScreenRgb& pixel) { return pixel[0] >= 240 && pixel[1] >= 240 && pixel[2] >= 240; }

TEST_F(HudWindow, HotbarHeartsLevelTitleCrosshairAndTheFadingActionBarShowOverTheWorld) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    TestJar jar;
    jar.texture("gui/sprites/hud/hotbar", test_png_filled(182, 22, kHotbar[0], kHotbar[1], kHotbar[2]))
        .texture("gui/sprites/hud/heart/container", test_png_filled(9, 9, kEmptyHeart[0], kEmptyHeart[1], kEmptyHeart[2]))
        .texture("gui/sprites/hud/heart/full", test_png_filled(9, 9, kFullHeart[0], kFullHeart[1], kFullHeart[2]))
        .texture("gui/sprites/hud/heart/half", test_png_filled(9, 9, kHalfHeart[0], kHalfHeart[1], kHalfHeart[2]))
        .texture("gui/sprites/hud/crosshair", test_png_filled(15, 15, 255, 255, 255));
    const std::filesystem::path data = data_folder_with(jar);
    const std::filesystem::path signals = signals_folder();

    ScratchFile record;
    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/play_scenarios.py"), "play-hud", "--seconds", "600",
                               "--record", record.path.string(), "--signals", signals.string()});
    ASSERT_TRUE(peer);
    auto child = start_game({{"ZARN_DATA", data.string()}}, {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    const std::string window = x_wait_for_window(child->id, "Zarn Client", kPatienceMillis);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string info = x_tool_output("xwininfo", {"-id", window});

    // The hotbar at (213 - 91, 240 - 22), beside its first slot.
    wait_near(info, 370, 658, kHotbar, 3);
    // Health 7 in the row at (122 + 8i, 201): three full hearts, a half, then containers.
    wait_near(info, 379, 616, kFullHeart, 3);
    wait_near(info, 451, 616, kHalfHeart, 3);
    wait_near(info, 477, 616, kEmptyHeart, 3);
    // Level 7 in green at (210, 205), over its black outline.
    EXPECT_TRUE(wait_box(info, {624, 609, 30, 33}, [](const ScreenRgb& p) { return near(p, kLevelGreen, 6); }, true))
        << "no green level digits";
    // The title "Zarn", four times the text size, 40 units above the middle.
    EXPECT_TRUE(wait_box(info, {490, 236, 300, 90}, whitish, true)) << "no title";
    // The white crosshair at (206, 112) inverts the sky beneath it: with the sky beside
    // it, every channel adds up to 255.
    ScreenRgb centre{}, beside{};
    const uint64_t deadline = clock_monotonic_millis() + kPatienceMillis;
    const auto inverted = [&] {
        for (int c = 0; c < 3; ++c)
            if (centre[c] < 0 || std::abs(centre[c] + beside[c] - 255) > 3) return false;
        return true;
    };
    while (!inverted() && clock_monotonic_millis() < deadline) {
        centre = x_window_pixel(info, 640, 358);
        beside = x_window_pixel(info, 604, 358);
        if (!inverted()) clock_sleep_millis(50);
    }
    EXPECT_TRUE(inverted()) << "centre (" << centre[0] << ", " << centre[1] << ", " << centre[2] << "), beside ("
                            << beside[0] << ", " << beside[1] << ", " << beside[2] << ")";
    // The action bar, kept up by the server, 72 units above the bottom; once the server
    // stops sending it, it fades away.
    const Box action_bar{550, 500, 180, 30};
    EXPECT_TRUE(wait_box(info, action_bar, whitish, true)) << "no action bar";
    std::ofstream(signals / "action_bar_seen") << "\n";
    EXPECT_TRUE(wait_box(info, action_bar, whitish, false)) << "the action bar stayed";
    close_window_and_finish(window, *child);
    EXPECT_EQ(peer->wait(), 0);
    std::string events;
    for (const std::string& line : record.lines()) events += line + "\n";
    EXPECT_NE(events.find("\"action_bar_stopped\""), std::string::npos) << events;
}

}  // namespace hud_window_test
}  // namespace
