// `zarn play` under the sky of a server's dimension: the scripted server sends a
// dimension type with sky and fog colours and a timeline of the day, holds the time
// at noon, then at midnight, then brings a thunderstorm; the sky straight above must
// show each in turn, as computed here on the CPU.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "client/game_process_fixture.h"
#include "menu/options.h"
#include "render/world_pass.h"
#include "render/world_renderer.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"
#include "world/environment.h"

namespace {
namespace weather_window_test {

using WeatherWindow = GameProcessTest;

Rgb hex_rgb(uint32_t rgb) {
    return {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f};
}

// The disc of the sky straight above the eyes: the sky colour 16 blocks of the render
// distance towards the fog colour of a view straight up.
std::array<int, 3> sky_above(Rgb sky, Rgb fog, float rain, float thunder) {
    WorldRenderer r;
    EnvironmentAttributes attributes;
    attributes.sky_color = sky;
    attributes.fog_color = fog;
    r.environment = environment_apply_weather_tint(attributes, rain, thunder);
    r.render_distance = float(GameOptions{}.render_distance * 16);
    const Rgb fog_up = world_fog_colour(r, {0, 1, 0}, 65.0 + 1.62);
    std::array<int, 3> out{};
    for (int c = 0; c < 3; ++c) {
        const float s = r.environment.sky_color[c];
        out[c] = int(std::lround(std::clamp(s + (fog_up[c] - s) * (16.0f / r.render_distance), 0.0f, 1.0f) * 255));
    }
    return out;
}

TEST_F(WeatherWindow, TheSkyFollowsTheServersDayNightAndStorm) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools and a python3 server");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    // Sun and moons without a visible pixel, so that only the sky itself shows.
    TestJar jar;
    jar.texture("environment/celestial/sun", test_png_filled(16, 16, 0, 0, 0, 0));
    for (const char* phase : {"full_moon", "waning_gibbous", "third_quarter", "waning_crescent", "new_moon",
                              "waxing_crescent", "first_quarter", "waxing_gibbous"})
        jar.texture(std::string("environment/celestial/moon/") + phase, test_png_filled(16, 16, 0, 0, 0, 0));
    const std::filesystem::path data = data_folder_with(jar);
    const std::filesystem::path signals = signals_folder();

    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/play_scenarios.py"), "play-weather", "--seconds", "600",
                               "--signals", signals.string()});
    ASSERT_TRUE(peer);
    auto child = start_game({{"ZARN_DATA", data.string()}},
                            {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    const std::string window = x_wait_for_window(child->id, "Zarn Client");
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string info = x_tool_output("xwininfo", {"-id", window});

    // The colours the server's timeline holds at 6000 and 18000.
    struct Stage {
        const char* signal;  // the file that moves the server on to this stage
        uint32_t sky, fog;
        float rain, thunder;
    };
    const Stage stages[] = {
        {nullptr, 0x6090f0, 0xc0d0e0, 0, 0},
        {"night", 0x102040, 0x203040, 0, 0},
        {"storm", 0x102040, 0x203040, 1, 1},
    };
    for (const Stage& stage : stages) {
        if (stage.signal) std::ofstream(signals / stage.signal) << "\n";
        const std::array<int, 3> expected = sky_above(hex_rgb(stage.sky), hex_rgb(stage.fog), stage.rain, stage.thunder);
        // Within two on each channel: the wait takes the sum of the three.
        wait_near(info, 640, 360, expected, 6);
        const std::array<int, 3> centre = x_window_pixel(info, 640, 360);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(centre[c], expected[c], 2) << (stage.signal ? stage.signal : "day") << ", channel " << c;
    }
    close_window_and_finish(window, *child);
    EXPECT_EQ(peer->wait(), 0);
}

}  // namespace weather_window_test
}  // namespace
