#include <gtest/gtest.h>

#include "hud/hud_test_support.h"
#include "hud/widgets.h"

namespace {

TEST(Widgets, TextFieldShowsTheEndOfALongTextAndTheCaret) {
    UiDrawList list = test_list_with_font();
    // Without the field sprites: a grey frame and a black inside, inset by the scale.
    ui_draw_text_field(list, {10, 20, 200, 40}, 2, "", true, true);
    std::vector<NamedQuad> quads = named_quads(list);
    ASSERT_EQ(quads.size(), 2u + 2u);  // frame, inside, "_" and its shadow
    EXPECT_EQ(quads[0].color.r, 1.0f);  // focused: a white frame
    EXPECT_EQ(quads[1].left, 12.0f);
    EXPECT_EQ(quads[1].right, 208.0f);
    EXPECT_EQ(quads[3].left, 10.0f + 5 * 2);  // the caret alone at x + 5s

    // "AAAA..." of 6 units a letter at scale 1 in a field of 40 - 10 units: five letters fit.
    ui_clear(list);
    ui_draw_text_field(list, {0, 0, 40, 12}, 1, "BAAAAA", false, true);
    quads = named_quads(list);
    EXPECT_EQ(quads[0].color.r, 0.627f);
    EXPECT_EQ(quads.size(), 2u + 10u);  // no caret when not focused; five glyphs, shadows
    // A text read from a file may be far longer than any field: still its end, at once.
    ui_clear(list);
    std::string long_text;
    for (int i = 0; i < 200'000; ++i) long_text += "\xE2\x82\xAC";  // the euro sign, drawn as "?"
    ui_draw_text_field(list, {0, 0, 40, 12}, 1, long_text + "AB", false, false);
    quads = named_quads(list);
    ASSERT_EQ(quads.size(), 2u + 10u);
    EXPECT_EQ(quads[2 + 5 + 4].left, 4.0f + 4 * 6);  // "???AB": the "B" after the shadow pass
    // A field narrower than 10 scale units shows no text.
    ui_clear(list);
    ui_draw_text_field(list, {0, 0, 9, 12}, 1, "A", false, false);
    EXPECT_EQ(named_quads(list).size(), 2u);
}

TEST(Widgets, ButtonFallsBackToRectanglesAndCentresItsLabel) {
    UiDrawList list = test_list_with_font();
    struct Case {
        bool hovered, enabled;
        float inside_r;
        size_t bands;
    };
    const Case cases[] = {{true, true, 0.42f, 2}, {false, true, 0.3f, 0}, {true, false, 0.18f, 0}};
    for (const Case& c : cases) {
        ui_clear(list);
        const float w = ui_draw_button(list, {0, 0, 100, 20}, 1, "AB", c.hovered, c.enabled);
        EXPECT_FLOAT_EQ(w, 10.0f);  // 6 + 5 - 1
        const std::vector<NamedQuad> quads = named_quads(list);
        ASSERT_EQ(quads.size(), 2 + c.bands + 4);
        EXPECT_FLOAT_EQ(quads[1].color.r, c.inside_r);
        const NamedQuad& label = quads[2 + c.bands + 2];  // the first glyph after the shadow pass
        EXPECT_EQ(label.left, 45.0f);
        EXPECT_EQ(label.top, 6.0f);
        EXPECT_FLOAT_EQ(label.color.r, c.enabled ? 1.0f : 0.627f);
    }
    // With the sprite: nine pieces of "widget/button" and the label.
    UiDrawList with_sprite = test_list({test_sprite("widget/button", 200, 20), test_sprite("font/page", 128, 128)});
    ui_set_bitmap_font(with_sprite, test_font_data());
    ui_draw_button(with_sprite, {0, 0, 100, 20}, 1, "A", false, true);
    EXPECT_EQ(quads_named(named_quads(with_sprite), "widget/button").size(), 9u);
}

TEST(Widgets, TooltipStaysInsideTheWindow) {
    UiDrawList list = test_list_with_font();
    struct Case {
        float mouse_x, mouse_y;
        size_t lines;
        float box_left, box_top, box_height;  // the fallback box in GUI units
    };
    // Lines "AAAAA" are 29 units wide; at scale 2 a 640 x 480 window is 320 x 240 units.
    const Case cases[] = {
        {100, 100, 1, 59, 34, 16},   // beside the mouse: x = 62, y = 38
        {600, 100, 1, 256, 34, 16},  // past the right edge: flipped left of the mouse
        {20, 100, 1, 19, 34, 16},
        {10, 470, 2, 14, 212, 28},   // near the bottom: moved up to keep its lines inside
        {0, 0, 1, 9, 0, 16},         // never above the top edge
    };
    for (const Case& c : cases) {
        ui_clear(list);
        std::vector<std::string> lines(c.lines, "AAAAA");
        ui_draw_tooltip(list, c.mouse_x, c.mouse_y, 2, 640, 480, lines);
        const std::vector<NamedQuad> quads = named_quads(list);
        ASSERT_FALSE(quads.empty());
        const NamedQuad& box = quads[0];
        EXPECT_EQ(box.name, "fill");
        EXPECT_GE(box.left, 0.0f);
        EXPECT_LE(box.right, 640.0f);
        EXPECT_GE(box.top, 0.0f);
        EXPECT_LE(box.bottom, 480.0f);
        EXPECT_EQ(box.left, c.box_left * 2) << c.mouse_x << "," << c.mouse_y;
        EXPECT_EQ(box.top, c.box_top * 2) << c.mouse_x << "," << c.mouse_y;
        EXPECT_EQ(box.bottom - box.top, c.box_height * 2) << c.mouse_x << "," << c.mouse_y;
    }
    ui_clear(list);
    ui_draw_tooltip(list, 10, 10, 2, 640, 480, {});
    EXPECT_TRUE(list.vertices.empty());
}

TEST(Widgets, CentredTextRoundsItsLeftEdge) {
    UiDrawList list = test_list_with_font();
    const float w = ui_draw_text_centered(list, 50.3f, 10.6f, 1, {1, 0, 0, 1}, "AB");
    EXPECT_FLOAT_EQ(w, 10.0f);
    const std::vector<NamedQuad> quads = named_quads(list);
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[2].left, 45.0f);  // after the shadow pass
    EXPECT_EQ(quads[2].top, 11.0f);
    EXPECT_EQ(quads[2].color.r, 1.0f);
}

}  // namespace
