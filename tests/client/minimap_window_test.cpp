// `zarn play` with the minimap on against a server whose ground has grass, a pond of
// water over sand and a covered cave with the player on its floor. The minimap at the
// top right shows the surface, since the server's feature list switches the cave view
// off although "zarn-minimap.txt" asks for it always; when the server's next list
// allows it, the map shows the cave's floor and walls. The expected colours come from
// the fixture's textures and the default biome colours. Switched off in
// "zarn-addons.txt", the same ground shows no map.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "client/driven_window.h"
#include "foundation/zip.h"
#include "gamedata/block_list.h"
#include "gamedata/block_table_build.h"
#include "gamedata/direction.h"
#include "platform/clock.h"
#include "render/biome_map.h"
#include "support/file_text.h"
#include "support/gamedata_fixture.h"
#include "support/platform_skip.h"
#include "support/scripted_peer.h"
#include "support/test_paths.h"
#include "support/x_display.h"
#include "support/x_tools.h"

namespace {
namespace minimap_window_test {

class MinimapWindow : public DrivenGameWindow {
protected:
    // The play-minimap server and the game joined to it, with the player placed.
    bool start_on_the_minimap_ground(const std::filesystem::path& data) {
        std::optional<ScriptedPeer> peer =
            start_peer("python3", {test_source_path("/tests/tools/world_scenarios.py"), "play-minimap", "--seconds", "600",
                                   "--signals", signals_folder().string(), "--record", record_file_.path.string()});
        if (!peer) {
            ADD_FAILURE() << "the server did not start";
            return false;
        }
        peer_.emplace(std::move(*peer));
        if (!open_window({{"ZARN_DATA", data.string()}}, {"play", "127.0.0.1:" + std::to_string(peer_->port), "tester"}))
            return false;
        return record_.wait_for("spawned");
    }

    // The fixture's blocks and jar, so that the map's colours are the real textures'.
    std::filesystem::path fixture_data() {
        const std::filesystem::path data = folder_ / "data";
        std::filesystem::create_directories(data);
        for (const char* file : {"blocks.txt", "client-jar.txt"})
            std::filesystem::copy_file(*gamedata_fixture_dir() / file, data / file);
        return data;
    }
};
using ScreenRgb = std::array<int, 3>;

constexpr uint64_t kPatience = 90'000;
constexpr uint16_t kStone = 1, kGrass = 9;

// At 1280 x 720 the HUD's minimap box is 176 pixels square, 16 in from the top right:
// its centre is the player (8.5, 8.5), and at range 16 a block is 5.5 pixels.
int screen_x(double world_x) { return static_cast<int>(std::floor(1176 + (world_x - 8.5) * 5.5)); }
int screen_y(double world_z) { return static_cast<int>(std::floor(104 + (world_z - 8.5) * 5.5)); }

// The table of the fixture's first states, up to the grass, from the jar the game
// reads: the same build as the game's makes the same layers of stone, grass and the
// fluids, without the tens of thousands of other states the game builds beside them.
Result<BlockStateTable> first_states(const std::filesystem::path& data) {
    std::vector<BlockListLine> lines = block_list_parse(file_text(data / "blocks.txt"));
    std::erase_if(lines, [](const BlockListLine& line) { return line.id > kGrass; });
    Result<ZipArchive> jar = zip_open(client_jar_path_parse(file_text(data / "client-jar.txt")));
    if (!jar) return jar.error();
    return blocks_build_state_table(lines, *jar);
}

// The mean of a layer's pixels whose alpha is 128 or more.
ScreenRgb layer_mean(const BlockStateTable& table, size_t layer) {
    const TextureLayer& pixels = table.texture_layers.at(layer);
    long sum[3] = {0, 0, 0}, count = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i + 3] < 128) continue;
        ++count;
        for (int c = 0; c < 3; ++c) sum[c] += pixels[i + static_cast<size_t>(c)];
    }
    return {static_cast<int>(sum[0] / count), static_cast<int>(sum[1] / count), static_cast<int>(sum[2] / count)};
}

ScreenRgb scaled(const ScreenRgb& colour, double factor) {
    return {static_cast<int>(std::floor(colour[0] * factor + 0.5)), static_cast<int>(std::floor(colour[1] * factor + 0.5)),
            static_cast<int>(std::floor(colour[2] * factor + 0.5))};
}

ScreenRgb tinted(const ScreenRgb& colour, uint32_t tint) {
    return {colour[0] * static_cast<int>(tint & 0xFF) / 255, colour[1] * static_cast<int>((tint >> 8) & 0xFF) / 255,
            colour[2] * static_cast<int>((tint >> 16) & 0xFF) / 255};
}

bool close_to(const ScreenRgb& seen, const ScreenRgb& wanted) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(seen[c] - wanted[c]) > 2) return false;
    return true;
}

std::string rgb_text(const ScreenRgb& c) {
    return std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]);
}

// The map's grass: a column as high as the one north of it, under the default biome.
ScreenRgb map_grass(const BlockStateTable& table) {
    const ScreenRgb grass = layer_mean(table, table.states.at(kGrass).face_layers[static_cast<size_t>(Direction::Up)]);
    return scaled(tinted(grass, biome_map_new().palette.at(0)[0]), 220.0 / 255.0);
}

// Polls the pixel until it shows the colour; the last colour seen goes to `seen`.
bool wait_pixel(const std::string& info, int x, int y, const ScreenRgb& wanted, ScreenRgb& seen) {
    const uint64_t deadline = clock_monotonic_millis() + kPatience;
    while (clock_monotonic_millis() < deadline) {
        seen = x_window_pixel(info, x, y);
        if (close_to(seen, wanted)) return true;
        clock_sleep_millis(100);
    }
    return false;
}

TEST_F(MinimapWindow, TheMapShowsTheSurfaceUntilTheServerAllowsTheCaveView) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools and a python3 server");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    ZARN_SKIP_WITHOUT_GAMEDATA_FIXTURE();
    const std::filesystem::path data = fixture_data();
    std::ofstream(folder_ / "zarn-addons.txt") << "hud=false\nminimap=true\n";
    std::ofstream(folder_ / "zarn-minimap.txt") << "range=16\ncave=always\n";

    // What the map shows, from the same textures and the biome colours of a world
    // without a biome registry.
    Result<BlockStateTable> blocks = first_states(data);
    ASSERT_TRUE(blocks.ok()) << blocks.error().message;
    const BlockStateTable& table = *blocks;
    const size_t up = static_cast<size_t>(Direction::Up);
    const ScreenRgb stone = layer_mean(table, table.states.at(kStone).face_layers[up]);
    const ScreenRgb water = layer_mean(table, table.fluid_layers[0]);
    const BiomePaletteEntry plains = biome_map_new().palette.at(0);
    const double level = 220.0 / 255.0;  // a column as high as the one north of it, and water
    const ScreenRgb grass_wanted = map_grass(table);
    const ScreenRgb pond_wanted = scaled(tinted(scaled(water, 1 - 0.035 * 5), plains[2]), level);
    const ScreenRgb floor_wanted = scaled(scaled(stone, 1 - 0.55 / 32), level);
    const ScreenRgb wall_wanted = scaled(scaled(stone, 0.3), level);

    ASSERT_TRUE(start_on_the_minimap_ground(data));
    const std::string& info = info_;

    // Under the roof, with the cave view forbidden: the grass and the pond.
    ScreenRgb seen{};
    EXPECT_TRUE(wait_pixel(info, screen_x(12.5), screen_y(12.5), grass_wanted, seen))
        << "grass: " << rgb_text(seen) << ", wanted " << rgb_text(grass_wanted);
    EXPECT_TRUE(wait_pixel(info, screen_x(4.5), screen_y(-3.5), pond_wanted, seen))
        << "pond: " << rgb_text(seen) << ", wanted " << rgb_text(pond_wanted);
    keep_screenshot(window_, "minimap-surface.png");

    // Allowed: the cave's floor around the player and the stone beyond its side.
    std::ofstream(signals_folder() / "allow") << "\n";
    ASSERT_TRUE(record_.wait_for("allowed"));
    EXPECT_TRUE(wait_pixel(info, screen_x(12.5), screen_y(12.5), floor_wanted, seen))
        << "cave floor: " << rgb_text(seen) << ", wanted " << rgb_text(floor_wanted);
    EXPECT_TRUE(wait_pixel(info, screen_x(15.5), screen_y(12.5), wall_wanted, seen))
        << "cave wall: " << rgb_text(seen) << ", wanted " << rgb_text(wall_wanted);
    keep_screenshot(window_, "minimap-cave.png");

    close_and_finish();
}

TEST_F(MinimapWindow, SwitchedOffTheTopRightShowsNoMap) {
    ZARN_SKIP_ON_WINDOWS("drives the window through X11 tools and a python3 server");
    ZARN_SKIP_WITHOUT_DISPLAY();
    ZARN_SKIP_WITHOUT_X_TOOLS();
    ZARN_SKIP_WITHOUT_GAMEDATA_FIXTURE();
    const std::filesystem::path data = fixture_data();
    std::ofstream(folder_ / "zarn-addons.txt") << "hud=false\nminimap=false\n";
    std::ofstream(folder_ / "zarn-minimap.txt") << "range=16\n";
    Result<BlockStateTable> blocks = first_states(data);
    ASSERT_TRUE(blocks.ok()) << blocks.error().message;
    const ScreenRgb grass_wanted = map_grass(*blocks);
    ASSERT_TRUE(start_on_the_minimap_ground(data));
    const std::string& info = info_;
    // Once the world shows where the map's grass would be, the grass must not come:
    // watched for longer than the map's first image takes when it is on. (The loading
    // screen fades out from the map's own background colour.)
    const ScreenRgb background{12, 13, 16};
    const auto world_shows = [&](const ScreenRgb& c) {
        return c != ScreenRgb{20, 23, 28} && c != ScreenRgb{120, 167, 255} && c[0] >= 0 &&
               colour_distance(c, background) > 40;
    };
    const int x = screen_x(12.5), y = screen_y(12.5);
    const uint64_t world_deadline = clock_monotonic_millis() + kPatience;
    while (!world_shows(x_window_pixel(info, x, y)) && clock_monotonic_millis() < world_deadline) clock_sleep_millis(100);
    const uint64_t watch_end = clock_monotonic_millis() + 3000;
    // A reading every frame or two of the game's 60 a second: reading without a pause
    // took the core the game draws on.
    while (clock_monotonic_millis() < watch_end) {
        const ScreenRgb seen = x_window_pixel(info, x, y);
        ASSERT_TRUE(world_shows(seen)) << rgb_text(seen);
        ASSERT_FALSE(close_to(seen, grass_wanted)) << "the map's grass shows: " << rgb_text(seen);
        clock_sleep_millis(20);
    }
    keep_screenshot(window_, "minimap-off.png");
    close_and_finish();
}

}  // namespace minimap_window_test
}  // namespace
