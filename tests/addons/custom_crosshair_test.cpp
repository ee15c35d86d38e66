/*
 * Draws the crosshair into empty draw lists and reads the quads back to check geometry, colours
 * and shape choice. Settings go in as a map, often written literally so that values skip the
 * setter's clamping and reach the drawing code raw. The drawing order is part of what is tested,
 * since the checks address outlines and bars by quad index.
 */
#include "addons/custom_crosshair.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/ui_quads.h"

namespace {

struct Box {
    float x, y, w, h;
};

std::vector<Box> boxes_of(const UiDrawList& list) {
    std::vector<Box> out;
    for (const UiQuadBox& b : ui_quad_boxes(list)) out.push_back({b.x, b.y, b.right - b.x, b.bottom - b.y});
    return out;
}

// Reads the colour from floats 4 to 7 of the quad's first vertex. The index is not checked, so the
// number of quads has to be known beforehand.
std::array<float, 4> colour_of_quad(const UiDrawList& list, size_t quad) {
    const float* v = &list.vertices[quad * kUiQuadFloats];
    return {v[4], v[5], v[6], v[7]};
}

std::array<float, 4> rgba(UiColor c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

TEST(CustomCrosshair, DefaultCrossAtBothSizes) {
    struct Case {
        float width, height;
        float arm, thickness;
    };
    for (const Case c : {Case{1280, 720, 9, 2}, Case{2560, 1440, 18, 4}}) {
        UiDrawList list;
        const float s = custom_crosshair_scale(c.width, c.height);
        hud_draw_custom_crosshair(list, c.width / 2, c.height / 2, s, {}, false);
        const std::vector<Box> boxes = boxes_of(list);
        ASSERT_EQ(boxes.size(), 4u);
        // The bar starts floor(thickness / 2) before the centre: 1 pixel for thickness 2, 2 for
        // thickness 4.
        const float cx = c.width / 2, cy = c.height / 2, e = std::floor(c.thickness / 2);
        // The horizontal bar, then the vertical one, each after its outline.
        EXPECT_FLOAT_EQ(boxes[2].x, cx - c.arm);
        EXPECT_FLOAT_EQ(boxes[2].y, cy - e);
        EXPECT_FLOAT_EQ(boxes[2].w, 2 * c.arm);
        EXPECT_FLOAT_EQ(boxes[2].h, c.thickness);
        EXPECT_FLOAT_EQ(boxes[3].x, cx - e);
        EXPECT_FLOAT_EQ(boxes[3].h, 2 * c.arm);
        // The outline adds one pixel at each end whatever the scale: 18 + 2 = 20 in the small
        // window and 36 + 2 = 38 in the large one.
        EXPECT_FLOAT_EQ(boxes[0].w, 2 * c.arm + 2);
        EXPECT_EQ(colour_of_quad(list, 0), (std::array<float, 4>{0, 0, 0, 0.45f}));
        EXPECT_EQ(colour_of_quad(list, 2), rgba(kSettingPalette[0]));
    }
}

TEST(CustomCrosshair, TargetColourOnlyWithTheSettingOn) {
    AddonSettings settings;
    UiDrawList on_mob;
    hud_draw_custom_crosshair(on_mob, 640, 360, 1, settings, true);
    // The default target colour is palette index 2, used because the last argument says a target
    // is under the crosshair.
    EXPECT_EQ(colour_of_quad(on_mob, 2), rgba(kSettingPalette[2]));
    addon_setting_set(settings, "crosshair.target", 0);
    UiDrawList plain;
    hud_draw_custom_crosshair(plain, 640, 360, 1, settings, true);
    EXPECT_EQ(colour_of_quad(plain, 2), rgba(kSettingPalette[0]));
    // A value from outside the setter (9, negative) still picks a palette colour.
    UiDrawList wrapped;
    // The literal map bypasses the clamp, which would have stored 8. The drawing code must bring 9
    // to a valid index itself, and it lands on 0, as -3 does below.
    hud_draw_custom_crosshair(wrapped, 640, 360, 1, {{"crosshair.color", 9}}, false);
    EXPECT_EQ(colour_of_quad(wrapped, 2), rgba(kSettingPalette[0]));
    UiDrawList negative;
    hud_draw_custom_crosshair(negative, 640, 360, 1, {{"crosshair.color", -3}}, false);
    EXPECT_EQ(colour_of_quad(negative, 2), rgba(kSettingPalette[0]));
}

TEST(CustomCrosshair, OtherShapes) {
    {  // cross with a gap: four arms of a - g
        UiDrawList list;
        hud_draw_custom_crosshair(list, 640, 360, 1, {{"crosshair.shape", 1}}, false);
        const std::vector<Box> boxes = boxes_of(list);
        // Four arms, each directly after its own outline, so odd indices are the arms. With an arm
        // of 9 and a gap of 3, the left one starts at 640 - 9 = 631 and is 6 wide, and the right
        // one starts at 640 + 3 = 643.
        ASSERT_EQ(boxes.size(), 8u);
        EXPECT_FLOAT_EQ(boxes[1].x, 631);
        EXPECT_FLOAT_EQ(boxes[1].w, 6);
        EXPECT_FLOAT_EQ(boxes[3].x, 643);
    }
    {  // dot at size 50, scale 0.5, thickness 1: a diameter of 2
        UiDrawList list;
        hud_draw_custom_crosshair(list, 320, 240, 0.5f,
                                  {{"crosshair.shape", 2}, {"crosshair.size", 50}, {"crosshair.thickness", 1}}, false);
        // Two quads: the outline and then the dot. The size counts floats, hence the factor
        // kUiQuadFloats.
        ASSERT_EQ(list.vertices.size(), 2 * kUiQuadFloats);
        EXPECT_FLOAT_EQ(list.vertices[kUiQuadFloats + 9] * 2, 2);  // the dot's half width in the shape slot
    }
    {  // a shape of 7 is the circle: two rings and a centre dot
        UiDrawList list;
        hud_draw_custom_crosshair(list, 640, 360, 1, {{"crosshair.shape", 7}}, false);
        ASSERT_EQ(list.vertices.size(), 3 * kUiQuadFloats);
        // Float 8 of a vertex holds its kind, which is how the rings are told from the centre dot.
        EXPECT_EQ(list.vertices[8], static_cast<float>(UiVertexKind::Ring));
        EXPECT_EQ(list.vertices[kUiQuadFloats + 8], static_cast<float>(UiVertexKind::Ring));
        EXPECT_EQ(list.vertices[2 * kUiQuadFloats + 8], static_cast<float>(UiVertexKind::RoundedRect));
        EXPECT_GE(list.vertices[kUiQuadFloats + 11], 2000);  // ring width 2
    }
}

TEST(CustomCrosshair, ThicknessNeverBelowOnePixel) {
    UiDrawList list;
    hud_draw_custom_crosshair(list, 320, 240, 0.5f, {{"crosshair.thickness", 1}}, false);
    // Thickness 1 at scale 0.5 would be half a pixel; it is held at 1. Index 2 is the horizontal
    // bar, after both outlines.
    EXPECT_FLOAT_EQ(boxes_of(list)[2].h, 1);
}
