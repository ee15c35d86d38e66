// `zarn play` on the scripted server's waypoint scenario, driven by xdotool: B, a name
// and Enter write a line to "zarn-waypoints.txt" of this server and dimension; once the
// server has moved the player 10 blocks north (looking south, at the waypoint) its
// label darkens the sky below the crosshair and the minimap shows its dot; M covers
// the window with the world map, its title box and the explored grass in the colour
// the minimap's tiles give it; a death records "Laatste dood". At 1280 x 720 the addon
// units are pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/cube_blocks_jar.h"
#include "client/driven_window.h"
#include "client/game_process_fixture.h"
#include "client/scenario_turns.h"
#include "platform/clock.h"
#include "render/biome_map.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_jar.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {

using ScreenRgb = std::array<int, 3>;
constexpr uint64_t kWaitMillis = 90'000;

// The grass top as the maps show it: the texture's colour under the default biome's
// grass tint, shaded as a column as high as the one north of it (220 / 255).
ScreenRgb map_grass(const ScreenRgb& top) {
    const uint32_t tint = biome_map_new().palette.at(0)[0];
    ScreenRgb out{};
    for (int c = 0; c < 3; ++c) {
        const int tinted = top[c] * static_cast<int>((tint >> (8 * c)) & 0xFF) / 255;
        out[c] = static_cast<int>(std::floor(tinted * 220.0 / 255.0 + 0.5));
    }
    return out;
}

class WaypointsWindow : public DrivenGameWindow {
protected:
    std::string waypoints_file() const {
        std::ifstream in(folder_ / "zarn-waypoints.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool wait_file_has(const std::string& text) {
        const uint64_t deadline = clock_monotonic_millis() + kWaitMillis;
        while (clock_monotonic_millis() < deadline) {
            if (waypoints_file().find(text) != std::string::npos) return true;
            clock_sleep_millis(50);
        }
        return false;
    }
    // Whether some pixel of the box has lost at least a third of its light against the
    // same pixel of `before` (the label's shade over the sky), waited for.
    bool wait_shaded(const std::vector<ScreenRgb>& before, int x, int y, int w, int h, bool present) {
        const auto light = [](const ScreenRgb& p) { return p[0] + p[1] + p[2]; };
        const uint64_t deadline = clock_monotonic_millis() + kWaitMillis;
        while (clock_monotonic_millis() < deadline) {
            const std::vector<ScreenRgb> now = x_window_pixels(info_, x, y, w, h);
            bool shaded = false;
            for (size_t i = 0; i < now.size() && i < before.size(); ++i)
                if (3 * light(now[i]) < 2 * light(before[i])) shaded = true;
            if (now.size() == before.size() && shaded == present) return true;
            clock_sleep_millis(50);
        }
        return false;
    }
    void signal(const char* name) { std::ofstream(signals_ / name) << "\n"; }
    std::filesystem::path signals_;
};

TEST_F(WaypointsWindow, BNamesAWaypointWhoseMarkerShowsFromAfarMOpensTheMapAndADeathIsKept) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    signals_ = signals_folder();
    std::optional<ScriptedPeer> peer =
        start_peer("python3", {test_source_path("/tests/tools/waypoint_scenarios.py"), "play-waypoints", "--seconds",
                               "600", "--record", record_file_.path.string(), "--signals", signals_.string()});
    ASSERT_TRUE(peer);
    // Real block names, so that the minimap's tiles (and so the world map) have colours.
    const ScreenRgb grass_top{180, 200, 160};
    TestJar jar;
    add_cube_blocks(jar, test_png_filled(16, 16, grass_top[0], grass_top[1], grass_top[2]));
    const std::filesystem::path data = data_folder_with(jar);
    write_cube_block_list(data);
    std::ofstream(folder_ / "zarn-settings.txt") << "fps_limit=60\n";
    std::ofstream(folder_ / "zarn-addons.txt") << "hud=false\nminimap=true\nworldmap=true\nwaypoints=true\n";
    std::ofstream(folder_ / "zarn-minimap.txt") << "range=16\nnorth_up=true\n";
    ASSERT_TRUE(open_window({{"ZARN_DATA", data.string()}}, {"play", "127.0.0.1:" + std::to_string(peer->port), "tester"}));
    signal("focused");
    ASSERT_TRUE(record_.event("spawned"));
    wait_for_terrain(info_);

    // The waypoint at the spawn block (8, 65, 8): nearer than 3 blocks, no marker yet.
    xdotool({"key", "b"});
    xdotool({"key", "ctrl+BackSpace"});
    xdotool({"type", "Huis"});
    xdotool({"key", "Return"});
    const std::string line = "mp:127.0.0.1:" + std::to_string(peer->port) + "\tminecraft:overworld\tHuis\t8\t65\t8\t0\t1\t0\n";
    ASSERT_TRUE(wait_file_has(line)) << waypoints_file();
    // Right of the crosshair, where the label will lie: sky now, and the same sky
    // after the move (the view looks the same way over the void).
    (void)settled(664, 372);
    const std::vector<ScreenRgb> sky = x_window_pixels(info_, 652, 366, 24, 12);
    ASSERT_EQ(sky.size(), 24u * 12u);

    signal("move");
    ASSERT_TRUE(record_.event("moved"));
    EXPECT_TRUE(wait_shaded(sky, 652, 366, 24, 12, true)) << "no marker label 10 blocks away";
    // The minimap (176 pixels square, its centre the player at (1176, 104), 5.5 pixels a
    // block at range 16, north up): the waypoint's dot 10 blocks south of the player.
    wait_near(info_, 1176, 104 + 55, {0xC6, 0xF3, 0x5E}, 3);

    // The map over everything: its background at the bottom, its title box at the top,
    // and the explored grass of block (28, 12): at zoom 2 around the player (8.5, -1.5),
    // the window pixels from ((28 - 8.5) * 2 + 640, (12 + 1.5) * 2 + 360).
    xdotool({"key", "m"});
    wait_near(info_, 640, 700, {0x11, 0x13, 0x17}, 2);
    wait_near(info_, 24, 36, {0x15, 0x17, 0x1C}, 2);
    wait_near(info_, 680, 388, map_grass(grass_top), 2);
    keep_screenshot(window_, "waypoints-world-map.png");
    xdotool({"key", "m"});
    EXPECT_TRUE(wait_shaded(sky, 652, 366, 24, 12, true)) << "the world did not come back";

    signal("die");
    ASSERT_TRUE(record_.event("killed"));
    EXPECT_TRUE(wait_file_has("\tminecraft:overworld\tLaatste dood\t8\t65\t-2\t1\t1\t1\n")) << waypoints_file();
    EXPECT_NE(waypoints_file().find(line), std::string::npos);
    close_and_finish();
}

}  // namespace
