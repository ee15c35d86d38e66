#include "addons/minimap_draw.h"

#include <gtest/gtest.h>

#include <cmath>

#include "addon_test_list.h"
#include "support/ui_quads.h"

TEST(MinimapDraw, ScaleMarkersAndTheRim) {
    EXPECT_FLOAT_EQ(minimap_block_units(176, 16), 5.5f);
    EXPECT_NEAR(minimap_block_units(176, 128), 0.6875f, 1e-6f);

    MinimapView view;
    view.range = 88;  // one unit a block in a 176 box: the rim test sits at 84 units
    const UiRect box{0, 0, 176, 176};
    EXPECT_TRUE(minimap_marker_offset(view, box, 84, 0));
    EXPECT_FALSE(minimap_marker_offset(view, box, 84.01, 0));
    EXPECT_FALSE(minimap_marker_offset(view, box, 60, 60));  // outside the circle
    view.round = false;
    EXPECT_TRUE(minimap_marker_offset(view, box, 84, 84));   // a square map clips each axis
    EXPECT_FALSE(minimap_marker_offset(view, box, 0, -84.5));

    // Turning with the player: what lies ahead (yaw 0 faces +z) is at the top.
    view.north_up = false;
    const std::optional<UiPoint> ahead = minimap_marker_offset(view, box, 0, 10);
    ASSERT_TRUE(ahead);
    EXPECT_NEAR(ahead->x, 0, 1e-4f);
    EXPECT_NEAR(ahead->y, -10, 1e-4f);
}

TEST(MinimapDraw, ArrowAndTextureCorners) {
    MinimapView view;
    EXPECT_EQ(minimap_arrow_index(view), 32u);  // yaw 0 faces south
    view.yaw = -90;
    EXPECT_EQ(minimap_arrow_index(view), 16u);
    view.yaw = 540;
    EXPECT_EQ(minimap_arrow_index(view), 0u);
    view.north_up = false;
    view.yaw = 123;
    EXPECT_EQ(minimap_arrow_index(view), 0u);

    MinimapView north;
    north.range = 64;
    north.x = 10.5;
    north.z = -3.25;
    north.centre_x = 10;
    north.centre_z = -4;
    UiPoint corners[4];
    minimap_texture_corners(north, corners);
    EXPECT_FLOAT_EQ(corners[0].x, (-64 + 0.5f + 128) / 256);
    EXPECT_FLOAT_EQ(corners[0].y, (-64 + 0.75f + 128) / 256);
    EXPECT_FLOAT_EQ(corners[3].x, (64 + 0.5f + 128) / 256);
    // Turning at yaw 0: the top-left corner shows the far south-east (+x, +z).
    north.north_up = false;
    north.yaw = 0;
    minimap_texture_corners(north, corners);
    EXPECT_FLOAT_EQ(corners[0].x, (64 + 0.5f + 128) / 256);
    EXPECT_FLOAT_EQ(corners[0].y, (64 + 0.75f + 128) / 256);
}

TEST(MinimapDraw, FrameColourFollowsTheImageMode) {
    for (const bool cave : {false, true}) {
        UiDrawList list = addon_test_list();
        AddonUi ui = addon_ui_for_window(list, 1280, 720);
        MinimapView view;
        view.cave = cave;
        minimap_draw(ui, view, {0, 0, 176, 176}, 1);
        const std::vector<UiQuadBox> boxes = ui_quad_boxes(list);
        ASSERT_GE(boxes.size(), 3u);
        EXPECT_NEAR(boxes[1].rgba[0], cave ? 107 / 255.0f : 12 / 255.0f, 1e-4f) << cave;
        EXPECT_NEAR(boxes[1].rgba[3], cave ? 1.0f : 0.75f, 1e-4f) << cave;
    }
}
