/*
 * Draws the mod's HUD into a UiDrawList with hud_draw_mod_elements and checks two results: the
 * returned hit boxes, indexed by hud_element, and the raw vertex floats. The builders at the top
 * give a frame in which each element is allowed, enabled and has something to show, and the tests
 * then take one of these conditions away. The two flags before the allowed set say that the debug
 * overlay is up and that the layout editor is open. Most sizes are checked at 1280 x 720, where
 * one layout unit is one pixel.
 */
#include "addons/hud_elements.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "addon_test_list.h"
#include "ui/primitives.h"

namespace {

HudAllowed all_allowed() {
    HudAllowed allowed;
    allowed.fill(true);
    return allowed;
}

// The default layout has coords, compass, clock and items switched off, so the loop is needed
// before a test may expect a box for each element.
HudLayout everything_on() {
    HudLayout layout = hud_layout_default();
    for (HudElement& element : layout.elements) element.enabled = true;
    return layout;
}

HudFrameInputs busy_inputs() {
    HudFrameInputs in;
    // Three effects make three rows of 22 with gaps of 4, the 3 * 26 - 4 = 74 expected as the
    // height of the effects box.
    in.effects = {{0, 1, 3020, 6}, {1, 0, 100, 0}, {2, 2, -1, 0}};
    in.worn = {{"Helm", "132", true, 0.86f}};
    in.held_count = ItemStatus{"Pijl", "64", false, 0};
    in.ping_known = true;
    in.ping_ms = 42;
    in.fps = 144;
    in.clock_hour = 9;
    in.clock_minute = 5;
    in.key_w = true;
    HudMinimapSlot map;
    // The coordinates bar adds 28 below the 176 square of the map, which gives the expected height
    // of 204.
    map.show_coords = true;
    map.draw = [](UiDrawList& list, const UiRect& box) {
        ui_draw_rounded_rect(list, box, 8, UiColor{0.2f, 0.5f, 0.2f, 1});
    };
    in.minimap = map;
    return in;
}

// The vertices of one vertex kind, as (x, y, alpha) rows.
std::vector<std::array<float, 3>> vertices_of_kind(const UiDrawList& list, UiVertexKind kind) {
    std::vector<std::array<float, 3>> out;
    // Each vertex takes kUiVertexFloats floats in a row: x and y come first, alpha is at 7 and the
    // kind, stored as a float, at 8. The bound stops before a partial vertex at the end.
    for (size_t at = 0; at + kUiVertexFloats <= list.vertices.size(); at += kUiVertexFloats)
        if (list.vertices[at + 8] == static_cast<float>(kind))
            out.push_back({list.vertices[at], list.vertices[at + 1], list.vertices[at + 7]});
    return out;
}

TEST(HudElements, DrawnBoxesFollowTheLayoutAndStayInTheWindow) {
    UiDrawList list = addon_test_list();
    const HudHitBoxes boxes =
        hud_draw_mod_elements(list, 1280, 720, busy_inputs(), everything_on(), false, false, all_allowed());
    for (size_t i = 0; i < kHudElementCount; ++i) {
        SCOPED_TRACE(kHudElements[i].id);
        // An assertion that stops the test, since the position of a box that is not shown says
        // nothing.
        ASSERT_TRUE(boxes[i].shown);
        EXPECT_GE(boxes[i].x, 0);
        EXPECT_GE(boxes[i].y, 0);
        EXPECT_LE(boxes[i].x + boxes[i].width, 1280);
        EXPECT_LE(boxes[i].y + boxes[i].height, 720);
    }
    EXPECT_FLOAT_EQ(boxes[hud_element::kFps].x, 12);
    EXPECT_FLOAT_EQ(boxes[hud_element::kFps].y, 12);
    EXPECT_FLOAT_EQ(boxes[hud_element::kFps].height, 22);
    EXPECT_FLOAT_EQ(boxes[hud_element::kMinimap].width, 176);
    EXPECT_FLOAT_EQ(boxes[hud_element::kMinimap].height, 204) << "with the coordinates bar";
    // The default minimap is anchored to the right edge with an offset of -16, so its left side is
    // at 1280 - 16 - 176 = 1088. The keys below follow the same sum from the bottom: 720 - 12 - 92
    // = 616.
    EXPECT_FLOAT_EQ(boxes[hud_element::kMinimap].x, 1280 - 16 - 176);
    EXPECT_FLOAT_EQ(boxes[hud_element::kKeys].width, 104);
    EXPECT_FLOAT_EQ(boxes[hud_element::kKeys].y, 720 - 12 - 92);
    EXPECT_FLOAT_EQ(boxes[hud_element::kCompass].x, (1280 - 220) / 2);
    EXPECT_FLOAT_EQ(boxes[hud_element::kEffects].height, 3 * 26 - 4);
    // The boxes alone do not prove where the drawing went, so the x of the drawn vertices is
    // checked too, with half a pixel of slack at either side.
    for (const auto& v : vertices_of_kind(list, UiVertexKind::RoundedRect)) {
        EXPECT_GE(v[0], -0.5f);
        EXPECT_LE(v[0], 1280.5f);
    }
}

TEST(HudElements, WhatShowsInPlayAndInTheEditor) {
    HudFrameInputs quiet;  // no effects, nothing worn or counted, no ping, no minimap
    const HudLayout layout = everything_on();
    UiDrawList list = addon_test_list();
    const HudHitBoxes play = hud_draw_mod_elements(list, 1280, 720, quiet, layout, false, false, all_allowed());
    for (const uint8_t i : {hud_element::kMinimap, hud_element::kPing, hud_element::kEffects, hud_element::kArmor,
                            hud_element::kItems})
        EXPECT_FALSE(play[i].shown) << kHudElements[i].id;
    EXPECT_TRUE(play[hud_element::kFps].shown);

    // The editor draws samples for elements without data, so that they can still be seen and
    // moved. The list of the play frame is reused here because only the returned boxes are read.
    const HudHitBoxes editor = hud_draw_mod_elements(list, 1280, 720, quiet, layout, false, true, all_allowed());
    EXPECT_FALSE(editor[hud_element::kMinimap].shown) << "no minimap to draw, even in the editor";
    EXPECT_TRUE(editor[hud_element::kPing].shown);
    EXPECT_FLOAT_EQ(editor[hud_element::kEffects].height, 22) << "one sample effect";
    EXPECT_FLOAT_EQ(editor[hud_element::kArmor].height, 3 * 26 - 4) << "three sample statuses";
    EXPECT_FLOAT_EQ(editor[hud_element::kItems].height, 22);

    // The debug overlay hides everything unless the editor is open.
    UiDrawList hidden = addon_test_list();
    const HudHitBoxes debug = hud_draw_mod_elements(hidden, 1280, 720, busy_inputs(), layout, true, false, all_allowed());
    for (const HudHitBox& box : debug) EXPECT_FALSE(box.shown);
    // Must come before the next draw, which adds vertices to the same list.
    EXPECT_TRUE(hidden.vertices.empty());
    const HudHitBoxes debug_editor =
        hud_draw_mod_elements(hidden, 1280, 720, busy_inputs(), layout, true, true, all_allowed());
    EXPECT_TRUE(debug_editor[hud_element::kFps].shown);

    // Not allowed (the addon is off): not drawn and not listed.
    HudAllowed only_map{};
    only_map[hud_element::kMinimap] = true;
    UiDrawList map_only = addon_test_list();
    const HudHitBoxes boxes = hud_draw_mod_elements(map_only, 1280, 720, busy_inputs(), layout, false, false, only_map);
    // Starting at 1 skips the minimap, so this loop relies on kMinimap being index 0.
    for (size_t i = 1; i < kHudElementCount; ++i) EXPECT_FALSE(boxes[i].shown);
    EXPECT_TRUE(boxes[hud_element::kMinimap].shown);
}

TEST(HudElements, RightAnchoredRowsAlignRightAndOpacityFadesEveryVertex) {
    HudLayout layout = hud_layout_default();
    for (HudElement& element : layout.elements) element.enabled = false;
    layout.elements[hud_element::kArmor].enabled = true;  // anchored bottom right
    HudFrameInputs in;
    // The labels differ in length on purpose: with equal widths the left edges could not show that
    // each row keeps its own width.
    in.worn = {{"Helm", "132", true, 0.86f}, {"Beenstukken", "1", true, 0.1f}};
    UiDrawList list = addon_test_list();
    (void)hud_draw_mod_elements(list, 1280, 720, in, layout, false, false, all_allowed());
    const auto boxes = vertices_of_kind(list, UiVertexKind::RoundedRect);
    // A box is one quad of two triangles, six vertices, so two rows give 12. The lambdas below
    // index with quad * 6 + v and need this count to hold.
    ASSERT_EQ(boxes.size(), 12u) << "two row boxes";
    const auto right_of = [&](size_t quad) {
        float right = -1e9f;
        for (size_t v = 0; v < 6; ++v) right = std::max(right, boxes[quad * 6 + v][0]);
        return right;
    };
    const auto left_of = [&](size_t quad) {
        float left = 1e9f;
        for (size_t v = 0; v < 6; ++v) left = std::min(left, boxes[quad * 6 + v][0]);
        return left;
    };
    EXPECT_FLOAT_EQ(right_of(0), right_of(1));
    // "Helm" is the shorter label, so with a shared right edge its row starts further to the right
    // than "Beenstukken".
    EXPECT_GT(left_of(0), left_of(1)) << "the shorter row keeps its own width";

    // 0.2 is the lowest opacity the layout file can give.
    layout.elements[hud_element::kArmor].opacity = 0.2f;
    UiDrawList faded = addon_test_list();
    (void)hud_draw_mod_elements(faded, 1280, 720, in, layout, false, false, all_allowed());
    ASSERT_EQ(faded.vertices.size(), list.vertices.size());
    // Starts at the alpha of the first vertex and steps one vertex at a time. Both lists come from
    // the same input, so equal positions hold the same vertex, and only alpha may differ by the
    // factor.
    for (size_t at = 7; at < list.vertices.size(); at += kUiVertexFloats)
        EXPECT_FLOAT_EQ(faded.vertices[at], list.vertices[at] * 0.2f);
}

TEST(HudElements, AnElementLargerThanTheWindowIsPinnedTopLeft) {
    HudLayout layout = hud_layout_default();
    for (HudElement& element : layout.elements) element.enabled = false;
    // The fields are anchor x and y, offset x and y, scale, opacity and enabled. Glued to the
    // right edge, the box would start at 200 - 220 - 6 = -26, so the zero expected below comes
    // from holding it at the left edge.
    layout.elements[hud_element::kCompass] = {1, 1, -12, -12, 2, 1, true};
    UiDrawList list = addon_test_list();
    const HudHitBoxes boxes = hud_draw_mod_elements(list, 200, 20, HudFrameInputs{}, layout, false, false, all_allowed());
    ASSERT_TRUE(boxes[hud_element::kCompass].shown);
    EXPECT_FLOAT_EQ(boxes[hud_element::kCompass].x, 0);
    EXPECT_FLOAT_EQ(boxes[hud_element::kCompass].y, 0);
    EXPECT_FLOAT_EQ(boxes[hud_element::kCompass].width, 220);  // scale 2 at a UI scale of 0.5
}

TEST(HudElements, CompassAndDirectionNames) {
    struct Case {
        float yaw;
        std::string_view name;
    };
    // Each name covers 45 degrees centred on its direction, with the lower bound included: 22.4 is
    // still "Z", 22.5 is already "ZW", and 337.5 is "Z" again. Any number of turns is taken off
    // first, so -720 + 135 reads as 135, "NW", and -135 as 225, "NO".
    const Case cases[] = {{0, "Z"},   {22.4f, "Z"}, {22.5f, "ZW"}, {90, "W"},   {180, "N"},
                          {-90, "O"}, {270, "O"},   {337.5f, "Z"}, {359.9f, "Z"}, {-720 + 135, "NW"}, {-135, "NO"}};
    for (const Case& c : cases) EXPECT_EQ(hud_direction_name(c.yaw), c.name) << c.yaw;
    // Coordinates are rounded down, not towards zero, so -0.5 gives -1. Values too large for 64
    // bits stop at the limits of the integer type.
    EXPECT_EQ(hud_position_text(-0.5, 1e300, -1e300), "-1, 9223372036854775807, -9223372036854775808");

    // Facing north the red "N" sits at the strip's centre.
    HudLayout layout = hud_layout_default();
    for (HudElement& element : layout.elements) element.enabled = false;
    layout.elements[hud_element::kCompass].enabled = true;
    HudFrameInputs in;
    in.yaw = 180;
    UiDrawList list = addon_test_list();
    const HudHitBoxes boxes = hud_draw_mod_elements(list, 1280, 720, in, layout, false, false, all_allowed());
    // The bounds start crossed, so if no vertex matches, low stays above high and the assertion
    // after the loop fails.
    float low = 1e9f, high = -1e9f;
    for (size_t at = 0; at + kUiVertexFloats <= list.vertices.size(); at += kUiVertexFloats) {
        // The letter is found by its colour: red is at 4 and green at 5 in a vertex. Green is
        // compared with a tolerance because 0.604 has no exact float value.
        if (list.vertices[at + 4] != 1.0f || std::abs(list.vertices[at + 5] - 0.604f) > 1e-4f) continue;
        low = std::min(low, list.vertices[at]);
        high = std::max(high, list.vertices[at]);
    }
    ASSERT_LT(low, high) << "the N was drawn";
    // 110 is half the compass width of 220 at scale 1.
    EXPECT_NEAR((low + high) / 2, boxes[hud_element::kCompass].x + 110, 1.0f);
}

}  // namespace
