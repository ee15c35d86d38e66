// `zarn play` on the world scenarios of the scripted server: a sealed cave that the
// visibility flood leaves undrawn, and a grass floor whose top animates between two
// greys under the biome colour, which a reconfiguration's biome registry changes. The
// window is 1280 x 720; the probes wait on what the frames themselves show.
#include <gtest/gtest.h>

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
namespace world_scenes_window_test {

using WorldScenesWindow = GameProcessTest;
using ScreenRgb = std::array<int, 3>;

constexpr uint64_t kScenePatienceMillis = 90'000;

std::string rgb_text(const ScreenRgb& c) {
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

// Polls until `done` holds for the pixel at (x, y); false when the wait ran out. The
// last pixel read is left in `seen`.
template <typename Done>
bool wait_pixel_until(const std::string& info, int x, int y, ScreenRgb& seen, Done done) {
    const uint64_t deadline = clock_monotonic_millis() + kScenePatienceMillis;
    while (clock_monotonic_millis() < deadline) {
        seen = x_window_pixel(info, x, y);
        if (seen[0] >= 0 && done(seen)) return true;
        clock_sleep_millis(50);
    }
    return false;
}

// The spectator's eye inside the hill's stone, looking along +z at the cave's row: the
// probe lies where the cave's far wall projects from both places, the reference far
// to the left where only stone lies, whose sections have no faces to draw.
constexpr int kProbeX = 640, kProbeY = 340, kReferenceX = 100;

TEST_F(WorldScenesWindow, ASealedCaveBehindAWholeSectionOfStoneIsNotDrawn) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools and a python3 server");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    const std::filesystem::path data = data_folder_with(TestJar{});
    const std::filesystem::path signals = signals_folder();
    std::ofstream(folder_ / "zarn-settings.txt") << "clouds=false\n";
    ScratchFile record_file;
    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/world_scenarios.py"), "play-cave", "--seconds", "600",
                               "--signals", signals.string(), "--record", record_file.path.string()});
    ASSERT_TRUE(peer);
    auto child = start_game({{"ZARN_DATA", data.string()}}, {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    EndsTheGame game{*child};
    const std::string window = x_wait_for_window(child->id, "Zarn Client", kScenePatienceMillis);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string info = x_tool_output("xwininfo", {"-id", window});
    const ScenarioRecord record{record_file};
    ASSERT_TRUE(record.event("spawned"));

    // From the section in front of the cave's, the cave's section is a neighbour and
    // is drawn: through the faceless stone its far wall shows, far from what the
    // reference shows, and steady.
    ScreenRgb probe{}, reference{}, before{-1, -1, -1};
    EXPECT_TRUE(wait_pixel_until(info, kProbeX, kProbeY, probe, [&](const ScreenRgb& seen) {
        reference = x_window_pixel(info, kReferenceX, kProbeY);
        const bool steady = seen == before;
        before = seen;
        return steady && reference[0] >= 0 && colour_distance(seen, reference) > 60;
    })) << "no cave wall: " << rgb_text(probe) << " beside " << rgb_text(reference);
    keep_screenshot(window, "cave-neighbour.png");

    // One whole sealed section further back, the flood never reaches the cave: the
    // probe shows what the reference shows, which is still the view of the world.
    const ScreenRgb empty_view = reference;
    std::ofstream(signals / "far") << "\n";
    ASSERT_TRUE(record.event("teleported"));
    EXPECT_TRUE(wait_pixel_until(info, kProbeX, kProbeY, probe, [&](const ScreenRgb& seen) {
        reference = x_window_pixel(info, kReferenceX, kProbeY);
        return colour_distance(reference, empty_view) <= 6 && colour_distance(seen, reference) <= 6;
    })) << "the cave is still drawn: " << rgb_text(probe) << " beside " << rgb_text(reference) << ", wanted "
        << rgb_text(empty_view);
    keep_screenshot(window, "cave-culled.png");
    close_window_and_finish(window, *child, game);
    EXPECT_EQ(peer->wait(), 0);
}

// The grass top's two frames, two seconds each, and what the floor shows of them
// under a biome's grass colour in full light.
constexpr uint8_t kFrameGrey[2] = {220, 110};
constexpr ScreenRgb kPlainsGrass{145, 189, 89}, kRecolouredGrass{0x40, 0x80, 0xC0};
// Inside the top face of the block under the player, clear of its outline, the
// crosshair and the hand.
constexpr int kFloorX = 560, kFloorY = 300;

ScreenRgb tinted(uint8_t grey, const ScreenRgb& tint) {
    ScreenRgb out{};
    for (int c = 0; c < 3; ++c) out[c] = static_cast<int>(std::lround(grey * tint[c] / 255.0));
    return out;
}

// The cube blocks, with a grass top of two frames, one above the other.
TestJar grass_jar() {
    std::vector<uint8_t> frames;
    for (uint8_t grey : kFrameGrey)
        for (int i = 0; i < 16 * 16; ++i) frames.insert(frames.end(), {grey, grey, grey, 255});
    TestJar jar;
    add_cube_blocks(jar, test_png(16, 32, frames));
    jar.add("assets/minecraft/textures/block/grass_block_top.png.mcmeta", R"({"animation":{"frametime":40}})");
    return jar;
}

TEST_F(WorldScenesWindow, TheGrassFloorAnimatesUnderItsBiomeColourAndTakesTheServersNewColour) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools and a python3 server");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    const std::filesystem::path data = data_folder_with(grass_jar());
    write_cube_block_list(data);
    const std::filesystem::path signals = signals_folder();
    ScratchFile record_file;
    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/world_scenarios.py"), "play-grass", "--seconds", "600",
                               "--signals", signals.string(), "--record", record_file.path.string()});
    ASSERT_TRUE(peer);
    auto child = start_game({{"ZARN_DATA", data.string()}}, {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"});
    ASSERT_TRUE(child.ok()) << child.error().message;
    EndsTheGame game{*child};
    const std::string window = x_wait_for_window(child->id, "Zarn Client", kScenePatienceMillis);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    const std::string info = x_tool_output("xwininfo", {"-id", window});
    const ScenarioRecord record{record_file};
    ASSERT_TRUE(record.event("spawned"));

    // Both frames in turn under the default (plains) grass colour.
    ScreenRgb floor{};
    for (int frame : {0, 1, 0}) {
        const ScreenRgb wanted = tinted(kFrameGrey[frame], kPlainsGrass);
        EXPECT_TRUE(wait_pixel_until(info, kFloorX, kFloorY, floor,
                                     [&](const ScreenRgb& seen) { return colour_distance(seen, wanted) <= 6; }))
            << "frame " << frame << ": " << rgb_text(floor) << ", wanted " << rgb_text(wanted);
        if (frame == 1) keep_screenshot(window, "grass-frame-1.png");
    }

    // The server's own grass colour for the same biome: the loaded floor is blended
    // again, with no chunk sent anew, and goes on animating.
    std::ofstream(signals / "recolour") << "\n";
    ASSERT_TRUE(record.event("recoloured"));
    for (int frame : {0, 1}) {
        const ScreenRgb wanted = tinted(kFrameGrey[frame], kRecolouredGrass);
        EXPECT_TRUE(wait_pixel_until(info, kFloorX, kFloorY, floor,
                                     [&](const ScreenRgb& seen) { return colour_distance(seen, wanted) <= 6; }))
            << "recoloured frame " << frame << ": " << rgb_text(floor) << ", wanted " << rgb_text(wanted);
    }
    keep_screenshot(window, "grass-recoloured.png");
    close_window_and_finish(window, *child, game);
    EXPECT_EQ(peer->wait(), 0);
}

}  // namespace world_scenes_window_test
}  // namespace
