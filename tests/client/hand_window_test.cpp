// `zarn play` with nothing in the hand: the bare right arm of the default skin shows in
// the lower right over the sky, lit by the sky's full light, and goes when the server
// makes the player a spectator. The jar's only default skin is one flat colour, so
// every pixel of the arm is that colour times its face's shade; where the arm lies,
// and which face is in front at a pixel, is worked out here on the CPU from the arm's
// triangles and the hand's projection.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "client/game_process_fixture.h"
#include "client/scene_raster.h"
#include "menu/options.h"
#include "render/hand_render.h"
#include "render/player_models.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"
#include "world/lightmap.h"

namespace {
namespace hand_window_test {

using HandWindow = GameProcessTest;

constexpr int kWidth = 1280, kHeight = 720;
constexpr std::array<int, 3> kSkin{200, 150, 100};

// The colour of the front-most arm triangle over the pixel's centre; none off the arm.
std::optional<uint32_t> arm_colour_at(const std::vector<EntityVertex>& vertices, const Mat4& proj, int px, int py) {
    const SceneRaster raster{proj, kWidth, kHeight};
    const std::optional<size_t> front = raster.triangle_at(vertices, px, py);
    if (!front) return std::nullopt;
    return vertices[*front].colour;
}

// A pixel of the arm in the lower right, away from the hotbar, whose neighbours four
// pixels off on every side show the same face, and that face's colour there.
std::optional<std::pair<std::array<int, 2>, std::array<int, 3>>> arm_probe(const std::vector<EntityVertex>& vertices,
                                                                           const Mat4& proj) {
    for (int py = kHeight - 8; py > kHeight / 2; py -= 6) {
        for (int px = kWidth - 8; px > 960; px -= 6) {
            const std::optional<uint32_t> c = arm_colour_at(vertices, proj, px, py);
            if (!c) continue;
            bool steady = true;
            for (int dy = -4; dy <= 4 && steady; dy += 4)
                for (int dx = -4; dx <= 4 && steady; dx += 4)
                    steady = arm_colour_at(vertices, proj, px + dx, py + dy) == c;
            if (!steady) continue;
            return std::pair{std::array<int, 2>{px, py}, vertex_lit(kSkin, *c)};
        }
    }
    return std::nullopt;
}

TEST_F(HandWindow, TheBareArmShowsInTheSkinsColourUntilTheSpectatorModeHidesIt) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools and a python3 server");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();

    // Where the arm is drawn: at rest, fully raised, looking straight up as the server
    // places the player, under the lightmap's full sky light at noon.
    LightmapInput light_input;
    light_input.sky_factor = 1;
    light_input.sky_light_color = {1, 1, 1};
    light_input.ambient_light_color = {0, 0, 0};
    light_input.brightness = float(GameOptions{}.brightness) / 100.0f;
    const Rgb light = lightmap_compute(light_input).cells[15 * 16];
    const ModelLayer player = player_model_geometry(false);
    HandFrame frame;
    frame.pose.trail_pitch = -90;
    frame.pitch = -90;
    frame.player = &player;
    frame.light = {light[0], light[1], light[2]};
    frame.width = kWidth;
    frame.height = kHeight;
    std::vector<EntityVertex> arm;
    hand_bare_arm_mesh(frame, arm);
    const auto probe = arm_probe(arm, hand_projection(kWidth, kHeight));
    ASSERT_TRUE(probe) << "the arm covers no steady pixel in the lower right";
    const auto [at, expected] = *probe;

    // The only default skin, one colour; sun and moons without a visible pixel.
    TestJar jar;
    jar.texture("entity/player/wide/steve", test_png_filled(64, 64, kSkin[0], kSkin[1], kSkin[2]));
    jar.texture("environment/celestial/sun", test_png_filled(16, 16, 0, 0, 0, 0));
    const std::filesystem::path data = data_folder_with(jar);
    const std::filesystem::path signals = signals_folder();

    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/play_scenarios.py"), "play-hand", "--seconds", "600",
                               "--signals", signals.string()});
    ASSERT_TRUE(peer);
    auto child = start_game({{"ZARN_DATA", data.string()}},
                            {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    EndsTheGame ends{*child};
    const std::string window = x_wait_for_window(child->id, "Zarn Client");
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string info = x_tool_output("xwininfo", {"-id", window});

    // Within two on each channel: the wait takes the sum of the three.
    wait_near(info, at[0], at[1], expected, 6);
    const std::array<int, 3> shown = x_window_pixel(info, at[0], at[1]);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(shown[size_t(c)], expected[size_t(c)], 2) << "arm, channel " << c;

    // A spectator has no hand: the pixel shows the sky, as its mirror image on the
    // left, which no arm ever covers, does.
    std::ofstream(signals / "spectator") << "\n";
    const int mirror_x = kWidth - 1 - at[0];
    std::array<int, 3> sky{}, there{};
    const uint64_t deadline = clock_monotonic_millis() + kPixelWaitMillis;
    while (clock_monotonic_millis() < deadline) {
        sky = x_window_pixel(info, mirror_x, at[1]);
        there = x_window_pixel(info, at[0], at[1]);
        if (sky[0] >= 0 && colour_distance(sky, there) <= 6) break;
        clock_sleep_millis(50);
    }
    EXPECT_LE(colour_distance(sky, there), 6) << "sky (" << sky[0] << ", " << sky[1] << ", " << sky[2]
                                              << "), where the arm was (" << there[0] << ", " << there[1] << ", "
                                              << there[2] << ")";
    EXPECT_GT(colour_distance(sky, expected), 30) << "the sky looks like the arm";
    close_window_and_finish(window, *child, ends);
    EXPECT_EQ(peer->wait(), 0);
}

}  // namespace hand_window_test
}  // namespace
