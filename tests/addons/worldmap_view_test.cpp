/*
 * Tests the world map's view without a window: the image drawn from tiles, zooming, the popup
 * menu, dragging and the titles of dimensions. A WorldMap holds the tiles, and a WorldMapView
 * holds the zoom, centre, image and menu state. Screen positions count from the middle of the
 * window, so a pixel offset divided by the zoom is an offset in blocks. No test shares a map or
 * view with another.
 */
#include "addons/worldmap_view.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
namespace worldmap_view_test {

WorldMapTile plain_tile(uint32_t colour, int16_t height) {
    WorldMapTile tile;
    tile.colours.fill(colour);
    tile.heights.fill(height);
    return tile;
}

std::array<uint8_t, 4> pixel(const WorldMapView& view, uint32_t column, uint32_t row) {
    const uint8_t* p = &view.pixels[(size_t{row} * view.image_width + column) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(WorldMapView, ImageSizeStepAndOrigin) {
    struct Case {
        float zoom;
        uint32_t width, height;
        double step;
    };
    // Each side is the screen divided by zoom and step, rounded up, plus one: at zoom 16, 1080 /
    // 16 = 67.5 becomes 68 + 1 = 69. At zoom 0.125 the width spans 15360 blocks, and with 15
    // blocks to a pixel that is 1024 + 1.
    for (const Case c : {Case{2, 961, 541, 1}, Case{0.125f, 1025, 577, 15}, Case{16, 121, 69, 1}}) {
        SCOPED_TRACE(c.zoom);
        WorldMap map;
        WorldMapView view;
        view.zoom = c.zoom;
        worldmap_view_open(view, 10.5, -3.25);
        ASSERT_TRUE(worldmap_render_image(view, map, 1920, 1080));
        EXPECT_EQ(view.image_width, c.width);
        EXPECT_EQ(view.image_height, c.height);
        EXPECT_DOUBLE_EQ(view.step, c.step);
        // The origin is floored to a whole block, below zero too: at zoom 2, 10.5 - 480 = -469.5
        // gives -470.
        EXPECT_DOUBLE_EQ(view.origin_x, std::floor(10.5 - 1920 / c.zoom / 2));
        EXPECT_EQ(view.pixels.size(), size_t{c.width} * c.height * 4);
    }
}

TEST(WorldMapView, PixelsFromTilesAndRenderedOnlyOnChange) {
    WorldMap map;
    WorldMapTile tile = plain_tile(0x00332211, 70);
    tile.heights[0] = kWorldMapNoHeight;  // block (-16, 0)'s column has no data
    worldmap_put_chunk(map, -1, 0, tile);
    WorldMapView view;
    view.zoom = 1;
    worldmap_view_open(view, 0, 0);
    ASSERT_TRUE(worldmap_render_image(view, map, 64, 32));
    // Origin (-32, -16): column j is block x j - 32, row i block z i - 16.
    EXPECT_EQ(pixel(view, 17, 16), (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0xFF}));  // (-15, 0)
    EXPECT_EQ(pixel(view, 16, 16), (std::array<uint8_t, 4>{0x11, 0x13, 0x17, 0xFF}));  // no data
    EXPECT_EQ(pixel(view, 33, 16), (std::array<uint8_t, 4>{0x11, 0x13, 0x17, 0xFF}));  // no tile
    EXPECT_FALSE(map.changed);

    EXPECT_FALSE(worldmap_render_image(view, map, 64, 32));
    view.centre_x = 0.1;  // within one eighth of a block
    EXPECT_FALSE(worldmap_render_image(view, map, 64, 32));
    view.centre_x = 0.125;
    EXPECT_TRUE(worldmap_render_image(view, map, 64, 32));
    EXPECT_TRUE(worldmap_render_image(view, map, 64, 33));
    // Chunk (5, 5) starts at block 80, outside the blocks in view, and still causes a new image: a
    // change anywhere in the map counts.
    worldmap_put_chunk(map, 5, 5, tile);
    EXPECT_TRUE(worldmap_render_image(view, map, 64, 33));
}

TEST(WorldMapView, ZoomKeepsTheBlockUnderTheCursorAndStopsAtItsEnds) {
    WorldMapView view;
    view.centre_x = 100;
    view.centre_z = 50;
    // The block under the mouse, with (640, 360) as the middle of the screen. At zoom 2.5 a cursor
    // at x = 900 is 260 / 2.5 = 104 blocks from the centre; that distance changes with the zoom,
    // so the centre has to move along.
    const auto under = [&](float mx, float my) {
        return std::array<double, 2>{view.centre_x + (mx - 640) / view.zoom, view.centre_z + (my - 360) / view.zoom};
    };
    const auto before = under(900, 100);
    EXPECT_TRUE(worldmap_zoom(view, 900, 100, 1, 1280, 720));
    EXPECT_FLOAT_EQ(view.zoom, 2.5f);
    EXPECT_NEAR(under(900, 100)[0], before[0], 1e-9);
    EXPECT_NEAR(under(900, 100)[1], before[1], 1e-9);
    for (float end : {16.0f, 0.125f}) {
        view.zoom = end;
        const double x = view.centre_x;
        // At either end the zoom cannot change, so the centre must stay as well, or scrolling on
        // would make the map creep.
        worldmap_zoom(view, 900, 100, end == 16 ? 1.0f : -1.0f, 1280, 720);
        EXPECT_EQ(view.zoom, end);
        EXPECT_EQ(view.centre_x, x);
    }
}

TEST(WorldMapView, MenuMakesAWaypointAtTheGroundOrThePlayersHeight) {
    WorldMap map;
    worldmap_put_chunk(map, 0, 0, plain_tile(0, 63));
    WorldMapView view;
    view.zoom = 2;
    worldmap_view_open(view, 0, 0);
    // Right-click at 10 pixels right and down of the centre: block (5, 5).
    worldmap_open_menu(view, 650, 370, 1280, 720);
    EXPECT_EQ(view.menu_block_x, 5);
    const float item_x = 650 + 4 + 20, item_y = 370 + 4 + 15;
    auto made = worldmap_handle_click(view, item_x, item_y, 1280, 720, 0, 80.7, 0, map);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->y, 64);
    EXPECT_FALSE(view.menu_open);

    // No tile under the block: the player's height.
    worldmap_open_menu(view, 600, 300, 1280, 720);
    // The click lands on block (-20, -30) in chunk (-2, -2), which was never put in the map; 80.7
    // is cut to 80.
    made = worldmap_handle_click(view, 600 + 24, 300 + 19, 1280, 720, 0, 80.7, 0, map);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->x, -20);
    EXPECT_EQ(made->y, 80);

    // With the menu open a click on "Naar mij" only closes it.
    view.centre_x = 500;
    worldmap_open_menu(view, 100, 100, 1280, 720);
    EXPECT_FALSE(worldmap_handle_click(view, 1280 - 60, 720 - 30, 1280, 720, 0, 0, 0, map));
    EXPECT_EQ(view.centre_x, 500);
    EXPECT_FALSE(view.dragging);
    // The same click with the menu closed reaches the button and centres the view on the player at
    // (7, 9).
    EXPECT_FALSE(worldmap_handle_click(view, 1280 - 60, 720 - 30, 1280, 720, 7, 0, 9, map));
    EXPECT_EQ(view.centre_x, 7);
    // Elsewhere a press starts a drag that moves the centre against the mouse.
    EXPECT_FALSE(worldmap_handle_click(view, 400, 400, 1280, 720, 0, 0, 0, map));
    worldmap_drag_to(view, 420, 390);
    EXPECT_DOUBLE_EQ(view.centre_x, 7 - 20 / 2.0);
    EXPECT_DOUBLE_EQ(view.centre_z, 9 + 10 / 2.0);
}

// The three known ids have fixed titles. Another minecraft: id only loses its prefix, and an id
// from another namespace stays whole.
TEST(WorldMapView, TitlesOfDimensions) {
    EXPECT_EQ(worldmap_dimension_title("minecraft:overworld"), "Bovenwereld");
    EXPECT_EQ(worldmap_dimension_title("minecraft:the_nether"), "Nether");
    EXPECT_EQ(worldmap_dimension_title("minecraft:the_end"), "End");
    EXPECT_EQ(worldmap_dimension_title("minecraft:eigen"), "eigen");
    EXPECT_EQ(worldmap_dimension_title("mod:plek"), "mod:plek");
}

}  // namespace worldmap_view_test
}  // namespace
