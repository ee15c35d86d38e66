// The map image against the rule written out plainly: any shortcut the renderer takes
// (runs of pixels in one chunk, tiles found by region) must give the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "addon_scratch.h"
#include "addons/worldmap_plain_image.h"
#include "addons/worldmap_store.h"
#include "addons/worldmap_view.h"

namespace {

// Every column its own colour (with junk in the unused fourth byte) and some columns
// without data.
WorldMapTile patterned_tile(int32_t cx, int32_t cz, uint32_t salt) {
    WorldMapTile tile;
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t mixed = (static_cast<uint32_t>(cx) * 2654435761u) ^ (static_cast<uint32_t>(cz) * 40503u) ^
                               (i * 97u) ^ salt;
        tile.colours[i] = (mixed & 0xFFFFFF) | 0xA5000000u;
        tile.heights[i] = (i * 5 + static_cast<uint32_t>(cx)) % 7 == 0 ? kWorldMapNoHeight
                                                                       : static_cast<int16_t>(60 + i % 11);
    }
    return tile;
}

constexpr int32_t kFarChunk = std::numeric_limits<int32_t>::max() >> 4;
constexpr int32_t kFarNegativeChunk = std::numeric_limits<int32_t>::min() >> 4;

// Regions -2 to 1 both ways with two of them empty and a ninth of the chunks missing,
// plus the chunks at the corners of the block range.
void fill_patterned(WorldMap& map) {
    for (int32_t rz = -2; rz <= 1; ++rz)
        for (int32_t rx = -2; rx <= 1; ++rx) {
            if ((rx == -1 && rz == 0) || (rx == 1 && rz == -2)) continue;
            for (int32_t cz = rz * 32; cz < rz * 32 + 32; ++cz)
                for (int32_t cx = rx * 32; cx < rx * 32 + 32; ++cx)
                    if (((cx * 7 + cz * 13) % 9 + 9) % 9 != 0) worldmap_put_chunk(map, cx, cz, patterned_tile(cx, cz, 0));
        }
    for (const auto& [cx, cz] : {std::pair{kFarChunk, kFarChunk}, std::pair{kFarNegativeChunk, kFarNegativeChunk},
                                 std::pair{kFarChunk, kFarNegativeChunk}, std::pair{kFarNegativeChunk, 3}})
        worldmap_put_chunk(map, cx, cz, patterned_tile(cx, cz, 1));
}

struct ViewCase {
    double centre_x, centre_z;
    float zoom;
    uint32_t width, height;
};

WorldMapPlainImage plain_of(const WorldMap& map, const ViewCase& c) {
    return worldmap_plain_image(map, c.centre_x, c.centre_z, c.zoom, c.width, c.height);
}

// Renders into the given view and compares with the plain rule's image, naming the
// first pixel that differs.
void expect_plain(WorldMapView& view, WorldMap& map, const ViewCase& c, const WorldMapPlainImage& want) {
    SCOPED_TRACE(::testing::Message() << "centre " << c.centre_x << ", " << c.centre_z << " zoom " << c.zoom << " in "
                                      << c.width << " x " << c.height);
    view.centre_x = c.centre_x;
    view.centre_z = c.centre_z;
    view.zoom = c.zoom;
    ASSERT_TRUE(worldmap_render_image(view, map, c.width, c.height));
    ASSERT_EQ(view.image_width, want.width);
    ASSERT_EQ(view.image_height, want.height);
    EXPECT_EQ(view.step, want.step);
    EXPECT_TRUE(view.origin_x == want.origin_x || (std::isnan(view.origin_x) && std::isnan(want.origin_x)));
    EXPECT_TRUE(view.origin_z == want.origin_z || (std::isnan(view.origin_z) && std::isnan(want.origin_z)));
    ASSERT_EQ(view.pixels.size(), want.pixels.size());
    size_t differing = 0, first = 0;
    for (size_t p = 0; p < want.pixels.size(); p += 4)
        if (std::memcmp(&view.pixels[p], &want.pixels[p], 4) != 0 && differing++ == 0) first = p / 4;
    EXPECT_EQ(differing, 0u) << "first at row " << first / want.width << ", column " << first % want.width;
}

void expect_plain(WorldMapView& view, WorldMap& map, const ViewCase& c) { expect_plain(view, map, c, plain_of(map, c)); }

}  // namespace

TEST(WorldMapImage, EqualsThePlainRuleAtEveryZoomSizeAndOffset) {
    WorldMap map;
    fill_patterned(map);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ViewCase cases[] = {
        {0, 0, 0.125f, 1920, 1080},  // 1025 x 577, step 15
        {0, 0, 2, 1920, 1080},       // 961 x 541, step 1
        {-517.3, 333.8, 0.125f, 1920, 1080},
        {-517.3, 333.8, 0.5f, 1920, 1080},
        {0.5, -0.5, 0.5f, 4096, 2160},  // step 8
        {-16.0625, -1.5, 1, 1280, 720},
        {511.9, -512.1, 2, 1280, 720},  // across the borders of four regions
        {-1000.37, 1000.61, 4, 1920, 1080},
        {3.3, -7.7, 4, 333, 211},
        {-700.2, -300.9, 16, 1920, 1080},
        {-1024, -1024, 0.125f, 1280, 720},
        {100.01, 57.99, 0.3f, 1366, 768},
        {12345.5, -777.25, 0.125f, 7, 5},
        {0, 0, 1, 0, 720},
        {2147483500.5, 2147483490.25, 4, 1920, 1080},  // blocks beyond the range stand at its end
        {-2147483500.0, -2147483600.0, 1, 640, 480},
        {-2147483500.0, 40, 2, 640, 480},
        {1e300, -1e300, 16, 800, 600},
        {nan, 5, 1, 64, 32},
    };
    // One view through every case, as the screen keeps it, and a fresh one for each.
    WorldMapView kept;
    for (const ViewCase& c : cases) {
        const WorldMapPlainImage want = plain_of(map, c);
        expect_plain(kept, map, c, want);
        WorldMapView fresh;
        expect_plain(fresh, map, c, want);
    }
}

// Tiles reach the image however they enter the store: put one by one (new and
// replaced), read from region bytes, loaded from a world's folder while others are put,
// copied with the store, and gone when another world opens.
TEST(WorldMapImage, FollowsTheStoreThroughPutsLoadsAndWorldChanges) {
    const AddonScratch scratch;
    const ViewCase near{-40.5, 30.25, 0.5f, 1280, 720};
    const ViewCase wide{0, 0, 0.125f, 1920, 1080};
    WorldMapView view;

    WorldMap saved;
    saved.maps_dir = scratch.root;
    worldmap_open(saved, "sp:a", "d");
    worldmap_wait_loaded(saved);
    fill_patterned(saved);
    ASSERT_TRUE(worldmap_save_dirty(saved));

    WorldMap map;
    map.maps_dir = scratch.root;
    worldmap_put_chunk(map, 2, 2, patterned_tile(2, 2, 9));
    expect_plain(view, map, near);

    worldmap_put_chunk(map, 2, 2, patterned_tile(2, 2, 10));  // replaced
    worldmap_put_chunk(map, -33, 40, patterned_tile(-33, 40, 10));  // a region of its own
    expect_plain(view, map, wide);

    worldmap_open(map, "sp:a", "d");
    worldmap_put_chunk(map, 0, 0, patterned_tile(0, 0, 11));     // newer than the file's
    worldmap_put_chunk(map, 70, -70, patterned_tile(70, -70, 11));  // in no file
    worldmap_wait_loaded(map);
    ASSERT_GT(map.tiles.size(), 10000u);
    expect_plain(view, map, near);
    expect_plain(view, map, wide);

    // Copies draw their own tiles: a change to the original shows in neither.
    WorldMap copied = map;
    WorldMap assigned;
    assigned = copied;
    worldmap_put_chunk(map, 1, 1, patterned_tile(1, 1, 13));
    WorldMapView copied_view, assigned_view;
    expect_plain(copied_view, copied, near);
    expect_plain(assigned_view, assigned, near);

    const std::string region = worldmap_region_bytes(saved, -1, -1);
    WorldMap read;
    ASSERT_TRUE(worldmap_read_region(read, 5, -6, region));
    expect_plain(view, read, ViewCase{5 * 512 + 100.5, -6 * 512 + 200.5, 1, 1920, 1080});

    worldmap_open(map, "sp:b", "d");
    worldmap_wait_loaded(map);
    expect_plain(view, map, wide);
    worldmap_put_chunk(map, -1, -1, patterned_tile(-1, -1, 12));
    expect_plain(view, map, near);
}
