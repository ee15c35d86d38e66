// `zarn play` on the scripted server while another player breaks the block in front
// of the player: the crack shows on the block and goes when the breaking ends, and
// the crosshair's outline darkens the block's edge; then, in survival, the player's
// own digging cracks the block stage by stage until the button is let go. The blocks
// are flat-textured cubes; the jar holds ten flat crack stages, each its own grey, so
// that the face tells which stage lies on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "client/cube_blocks_jar.h"
#include "client/game_process_fixture.h"
#include "client/scenario_turns.h"
#include "platform/clock.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {
namespace overlay_window_test {

using OverlayWindow = GameProcessTest;
using ScreenRgb = std::array<int, 3>;

constexpr uint64_t kPatienceMillis = 90'000;
constexpr int kStages = 10;
// Darker with each stage and all below half, so that every stage darkens the face.
constexpr uint8_t stage_grey(int stage) { return static_cast<uint8_t>(16 + 10 * stage); }
// A full heart of the survival HUD (the first, at GUI (122, 201), scale 3): only shown
// once the game mode has changed.
constexpr ScreenRgb kFullHeart{200, 30, 40};

// At 1280 x 720 and the default field of view the block's near face, 1.5 blocks
// ahead, spans about x 469 to 811 and y 230 to 572; row 300 lies above the eye, so
// beside the block it shows the sky.
constexpr int kRow = 300, kFaceX = 600, kFaceX2 = 700, kSkyX = 420;

// The screen's crack blend: twice the product of the crack and the scene.
ScreenRgb cracked(const ScreenRgb& face, int stage) {
    ScreenRgb out{};
    for (int c = 0; c < 3; ++c)
        out[c] = std::min(255, static_cast<int>(std::lround(2.0 * stage_grey(stage) * face[c] / 255.0)));
    return out;
}

// The stage whose crack the face shows, or -1 for none of them.
int stage_shown(const ScreenRgb& seen, const ScreenRgb& bare) {
    for (int stage = 0; stage < kStages; ++stage)
        if (colour_distance(seen, cracked(bare, stage)) <= 6) return stage;
    return -1;
}

// Polls the face until `done` holds for it; false when the wait ran out.
template <typename Done>
bool wait_face(const std::string& info, ScreenRgb& face, Done done) {
    const uint64_t deadline = clock_monotonic_millis() + kPatienceMillis;
    while (clock_monotonic_millis() < deadline) {
        face = x_window_pixel(info, kFaceX, kRow);
        if (face[0] >= 0 && done(face)) return true;
        clock_sleep_millis(50);
    }
    return false;
}

std::string text(const ScreenRgb& c) {
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

TEST_F(OverlayWindow, AnotherPlayersCrackComesAndGoesAndTheOutlineDarkensTheEdge) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    TestJar jar;
    for (int n = 0; n < kStages; ++n)
        jar.texture("block/destroy_stage_" + std::to_string(n), test_png_filled(16, 16, stage_grey(n), stage_grey(n), stage_grey(n)));
    jar.texture("gui/sprites/hud/heart/full", test_png_filled(9, 9, kFullHeart[0], kFullHeart[1], kFullHeart[2]));
    // Named blocks, so that digging knows the stone's hardness.
    add_cube_blocks(jar, test_png_filled(16, 16, 200, 200, 200));
    const std::filesystem::path data = data_folder_with(jar);
    write_cube_block_list(data);
    const std::filesystem::path signals = signals_folder();

    std::optional<ScriptedPeer> peer = start_peer(
        "python3", {test_source_path("/tests/tools/play_scenarios.py"), "play-crack", "--seconds", "600", "--signals",
                    signals.string()});
    ASSERT_TRUE(peer);
    auto child = start_game({{"ZARN_DATA", data.string()}}, {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    const std::string window = x_wait_for_window(child->id, "Zarn Client", kPatienceMillis);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string info = x_tool_output("xwininfo", {"-id", window});
    // The focus goes to the window before the player spawns: a focus change after it
    // would open the game menu.
    xdotool({"windowfocus", "--sync", window});
    std::ofstream(signals / "focused") << "\n";

    // The block is there once its face, one plain colour, stands out against the sky
    // and reads the same twice running (any fade-in over).
    ScreenRgb face{}, sky{}, before{-1, -1, -1};
    EXPECT_TRUE(wait_face(info, face, [&](const ScreenRgb& seen) {
        sky = x_window_pixel(info, kSkyX, kRow);
        const bool steady = seen == before;
        before = seen;
        return steady && sky[0] >= 0 && colour_distance(seen, sky) > 30 && x_window_pixel(info, kFaceX2, kRow) == seen;
    })) << "no block face: " << text(face) << " beside the sky " << text(sky);
    const ScreenRgb bare = face;

    // The outline's edge on the left of the face: the sky or the face beside it under
    // the outline's 40 % black.
    const auto shaded = [](const ScreenRgb& c) {
        return ScreenRgb{static_cast<int>(std::lround(0.6 * c[0])), static_cast<int>(std::lround(0.6 * c[1])),
                   static_cast<int>(std::lround(0.6 * c[2]))};
    };
    bool darkened = false;
    ScreenRgb darkest{255, 255, 255};
    const uint64_t deadline = clock_monotonic_millis() + kPatienceMillis;
    while (!darkened && clock_monotonic_millis() < deadline) {
        for (const ScreenRgb& p : x_window_pixels(info, 440, kRow, 60, 1)) {
            darkened = darkened || colour_distance(p, shaded(sky)) <= 6 || colour_distance(p, shaded(bare)) <= 6;
            if (p[0] + p[1] + p[2] < darkest[0] + darkest[1] + darkest[2]) darkest = p;
        }
        if (!darkened) clock_sleep_millis(50);
    }
    EXPECT_TRUE(darkened) << "no outline: darkest " << text(darkest) << ", face " << text(bare) << ", sky " << text(sky);

    // Stage 5 from another player: the crack over the whole face; stage 10 ends it.
    std::ofstream(signals / "crack") << "\n";
    const ScreenRgb wanted = cracked(bare, 5);
    EXPECT_TRUE(wait_face(info, face, [&](const ScreenRgb& seen) { return colour_distance(seen, wanted) <= 6; }))
        << "face " << text(face) << ", wanted " << text(wanted) << " from " << text(bare);
    std::ofstream(signals / "mend") << "\n";
    EXPECT_TRUE(wait_face(info, face, [&](const ScreenRgb& seen) { return colour_distance(seen, bare) <= 3; }))
        << "face " << text(face) << ", wanted " << text(bare) << " again";

    // In survival a bare hand takes seconds to break stone: held, the button cracks
    // the face with the player's own stage, which only grows; let go, the crack goes.
    EXPECT_TRUE(wait_pointer_free(false)) << "the game did not take the pointer";
    std::ofstream(signals / "survival") << "\n";
    wait_near(info, 379, 616, kFullHeart, 3);
    xdotool({"mousedown", "1"});
    std::vector<int> stages;
    EXPECT_TRUE(wait_face(info, face, [&](const ScreenRgb& seen) {
        const int stage = stage_shown(seen, bare);
        if (stage >= 0 && (stages.empty() || stages.back() != stage)) stages.push_back(stage);
        return stage >= 3 || (stage < 0 && colour_distance(seen, bare) > 3);
    })) << "face " << text(face) << " while digging";
    xdotool({"mouseup", "1"});
    EXPECT_FALSE(stages.empty() || stages.back() < 3) << "the digging did not crack the face past stage 3: " << text(face);
    EXPECT_TRUE(std::is_sorted(stages.begin(), stages.end())) << "the own stage went back";
    EXPECT_TRUE(wait_face(info, face, [&](const ScreenRgb& seen) { return colour_distance(seen, bare) <= 3; }))
        << "face " << text(face) << ", wanted " << text(bare) << " once the button was let go";
    close_window_and_finish(window, *child);
    EXPECT_EQ(peer->wait(), 0);
}

}  // namespace overlay_window_test
}  // namespace
