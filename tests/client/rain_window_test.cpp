// `zarn play` in the rain: the scripted server brings rain at level 1 over plains and
// keeps a flame burning 3 blocks before the eyes. The jar's rain image is streaks of
// one flat magenta (one texel column in eight, the rest clear) and the flame's sprite
// one flat green, so that the picture shows which pixels are rain and which the
// particle; the picture is kept for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "client/game_process_fixture.h"
#include "client/scenario_turns.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {

using RainWindow = GameProcessTest;
using ScreenRgb = std::array<int, 3>;

// Rain texels over the sky: the magenta's red well above the green, which no sky,
// grass or fog colour has.
bool rain_pixel(const ScreenRgb& p) { return p[0] >= p[1] + 40 && p[2] >= p[1] + 40; }
// The flame: green well above both red and blue.
bool flame_pixel(const ScreenRgb& p) { return p[1] >= p[0] + 60 && p[1] >= p[2] + 60; }

std::vector<uint8_t> magenta_streaks() {
    constexpr uint32_t kWide = 64, kHigh = 256;
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < kHigh; ++y)
        for (uint32_t x = 0; x < kWide; ++x) rgba.insert(rgba.end(), {255, 0, 255, uint8_t(x % 8 == 0 ? 255 : 0)});
    return test_png(kWide, kHigh, rgba);
}

size_t count_of(const std::vector<ScreenRgb>& pixels, bool (*wanted)(const ScreenRgb&)) {
    return static_cast<size_t>(std::count_if(pixels.begin(), pixels.end(), wanted));
}

TEST_F(RainWindow, RainFallsAroundThePlayerAndAParticleBurnsBeforeTheEyes) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools and a python3 server");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    TestJar jar;
    jar.texture("environment/rain", magenta_streaks());
    jar.texture("environment/snow", test_png_filled(64, 256, 255, 255, 255, 255));
    jar.texture("particle/flame", test_png_filled(8, 8, 0, 255, 0, 255));
    jar.add("assets/minecraft/particles/flame.json", R"({"textures": ["minecraft:flame"]})");
    const std::filesystem::path data = data_folder_with(jar);
    ScratchFile record_file;
    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/world_scenarios.py"), "play-rain", "--seconds", "600",
                               "--record", record_file.path.string()});
    ASSERT_TRUE(peer);
    auto child = start_game({{"ZARN_DATA", data.string()}}, {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    EndsTheGame game{*child};
    const std::string window = x_wait_for_window(child->id, "Zarn Client", kPixelWaitMillis);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string info = x_tool_output("xwininfo", {"-id", window});
    const ScenarioRecord record{record_file};
    ASSERT_TRUE(record.event("raining"));

    // Streaks of rain across the upper half, over the sky, on every side of the view's
    // middle; and the flame's green about the middle of the window, where a point 3
    // blocks straight ahead at eye height is projected.
    size_t left = 0, right = 0, flame = 0;
    EXPECT_TRUE(wait_for_sight([&] {
        left = count_of(x_window_pixels(info, 100, 100, 400, 200), rain_pixel);
        right = count_of(x_window_pixels(info, 780, 100, 400, 200), rain_pixel);
        flame = count_of(x_window_pixels(info, 610, 330, 60, 60), flame_pixel);
        return left >= 50 && right >= 50 && flame >= 4;
    })) << "rain pixels " << left << " left and " << right << " right, flame pixels " << flame;
    keep_screenshot(window, "rain-and-flame.png");
    close_window_and_finish(window, *child, game);
    EXPECT_EQ(peer->wait(), 0);
}

}  // namespace
