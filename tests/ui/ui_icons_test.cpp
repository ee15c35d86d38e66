// The vector icons: bitmap sizes and stroke widths at two sizes, the pointer triangle's
// direction, code points without a drawing, and icons inside text of any face.
#include <gtest/gtest.h>

#include "ui/system_font_text.h"
#include "ui/ui_icons.h"
#include "ui_test_support.h"

namespace {

TEST(UiIcons, SizesAndStrokeWidths) {
    // The cross at px 24: 26 × 26 with its diagonal 2 pixels wide; at px 12, 14 × 14.
    auto big = ui_icon_bitmap(0xF011, 24);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->side, 26u);
    // The plus's horizontal bar runs along y = 12 box units = pixel rows 12 and 13 (+1 margin).
    EXPECT_EQ(big->coverage[12 * 26 + 8], 255);
    EXPECT_EQ(big->coverage[13 * 26 + 8], 255);
    EXPECT_EQ(big->coverage[11 * 26 + 8], 0);
    EXPECT_EQ(big->coverage[14 * 26 + 8], 0);
    auto small = ui_icon_bitmap(0xF011, 12);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->side, 14u);
    EXPECT_FALSE(ui_icon_bitmap(0xF018, 24));
    EXPECT_FALSE(ui_icon_bitmap(0xF140, 24));
}

TEST(UiIcons, RoundJointsGainPointsWithSizeBetweenEightAndFortyEight) {
    // U+F001: two strokes of two points each; the union holds each stroke's rectangle
    // followed by the circles of its two end points.
    struct Case {
        float px;
        size_t points;
    } cases[] = {{12, 8}, {35.5f, 8}, {36, 9}, {100, 25}, {191.5f, 47}, {192, 48}, {400, 48}};
    for (const Case& c : cases) {
        auto shapes = ui_icon_shapes(0xF001, c.px);
        ASSERT_TRUE(shapes);
        ASSERT_EQ(shapes->union_polygons.size(), 6u);
        EXPECT_EQ(shapes->union_polygons[1].size(), c.points) << c.px;
        EXPECT_EQ(shapes->union_polygons[0].size(), 4u);
        EXPECT_TRUE(shapes->rings.empty());
    }
}

TEST(UiIcons, PointerTrianglePointsItsWay) {
    auto ink_row_sum = [](const IconBitmap& b, uint32_t row) {
        int sum = 0;
        for (uint32_t x = 0; x < b.side; ++x) sum += b.coverage[row * b.side + x];
        return sum;
    };
    auto up = ui_icon_bitmap(0xF100, 24), down = ui_icon_bitmap(0xF120, 24);
    ASSERT_TRUE(up && down);
    // Upward: narrow near the top, wide near the bottom; downward the other way.
    EXPECT_LT(ink_row_sum(*up, 6), ink_row_sum(*up, 20));
    EXPECT_GT(ink_row_sum(*down, 6), ink_row_sum(*down, 20));
}

TEST(UiIcons, IconsInsideTextOfAnyFace) {
    UiDrawList list = test_list();
    auto regular = ui_text_glyph(list.text_atlas, 0, 0xF002, 16);
    auto semibold = ui_text_glyph(list.text_atlas, 1, 0xF002, 16);
    ASSERT_TRUE(regular && semibold);
    EXPECT_EQ(regular->width, 18);
    EXPECT_EQ(regular->advance, 16);
    EXPECT_EQ(regular->offset_y, -17);
    EXPECT_EQ(semibold->width, regular->width);
    ui_draw_icon(list, 10, 10, 16, 0xF002, {1, 1, 1, 1});
    auto quads = test_quads(list);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].left, 9);
    EXPECT_EQ(quads[0].top, 9);
    EXPECT_EQ(quads[0].right, 27);
}

}  // namespace
