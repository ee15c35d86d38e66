// Text in the system faces: the size key, the glyph cache, quads on the baseline, "?"
// for code points the face lacks, the semibold slot falling back to the regular face,
// and the bitmap font when there is no face at all.
#include <gtest/gtest.h>

#include <cmath>

#include "ui_test_support.h"
#include "ui/system_font_text.h"
#include "ui/ui_icons.h"

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const SystemFonts& regular_only() {
    static const SystemFonts fonts = [] {
        SystemFonts f;
        f.faces[0] = ttf_load_face({kDejaVu}, "");
        return f;
    }();
    return fonts;
}

TEST(SystemFontText, SizeKeysServeHalfPixelSteps) {
    struct Case {
        float size;
        uint16_t key;
    } cases[] = {{9.9f, 20}, {10.1f, 20}, {1, 4}, {300, 400}, {10.25f, 21}, {-5, 4}};
    for (const Case& c : cases) EXPECT_EQ(ui_text_size_key(c.size), c.key) << c.size;
}

TEST(SystemFontText, DrawsGlyphsOnTheBaselineAndCachesThem) {
    const SystemFonts& fonts = regular_only();
    if (!fonts.faces[0]) GTEST_SKIP() << "no " << kDejaVu;
    UiDrawList list = test_list();
    float width = ui_draw_text_with(list, fonts, 10, 20, 16, 0, {1, 0, 0, 1}, "A A");
    EXPECT_NEAR(width, ui_text_width_with(list, fonts, 16, 0, "A A"), 1e-4);
    auto quads = test_quads(list);
    ASSERT_EQ(quads.size(), 2u);  // the space has no quad
    const TtfFace& face = *fonts.faces[0];
    float baseline = std::round(20 + 16 * face.ascender / face.units_per_em);
    EXPECT_LT(quads[0].top, baseline);
    EXPECT_GE(quads[0].bottom, baseline);
    EXPECT_EQ(quads[0].kind, 3);
    EXPECT_EQ(quads[0].r, 1);
    // The same glyph twice, from one atlas place; the space is cached as well.
    EXPECT_EQ(quads[0].u0, quads[1].u0);
    EXPECT_EQ(list.text_atlas.glyphs.size(), 2u);
    EXPECT_TRUE(list.text_atlas.dirty_rows);
    // Semibold without its own face draws the regular one (cached under face 1).
    EXPECT_NEAR(ui_text_width_with(list, fonts, 16, 1, "A"), ui_text_width_with(list, fonts, 16, 0, "A"), 1e-4);
    // A code point the face lacks draws "?".
    EXPECT_NEAR(ui_text_width_with(list, fonts, 16, 0, "\xF0\x9F\x80\x80"), ui_text_width_with(list, fonts, 16, 0, "?"),
                1e-4);
    // Sizes past 200 draw as 200.
    EXPECT_EQ(ui_text_width_with(list, fonts, 300, 0, "W"), ui_text_width_with(list, fonts, 200, 0, "W"));
}

TEST(SystemFontText, AFullAtlasWaitsForTheNextFrame) {
    const SystemFonts& fonts = regular_only();
    if (!fonts.faces[0]) GTEST_SKIP() << "no " << kDejaVu;
    UiDrawList list = test_list();
    UiTextAtlas& atlas = list.text_atlas;
    atlas.cursor_y = 1900;  // room for one shelf of at most 147 rows
    ASSERT_EQ(ui_draw_text_with(list, fonts, 0, 0, 100, 0, {1, 1, 1, 1}, "\xEF\x80\x91"), 100);  // U+F011, 102 rows
    const std::vector<TestQuad> first = test_quads(list);
    ASSERT_EQ(first.size(), 1u);
    const size_t texel = (size_t(first[0].v0 * 2048) + 51) * kUiTextAtlasRowBytes + (size_t(first[0].u0 * 2048) + 51) * 4;
    const uint8_t inked = atlas.pixels[texel + 3];
    ASSERT_GT(inked, 0);

    // U+F011 at 200 px needs 202 rows: no room, so it is neither drawn nor cached, yet the
    // pen moves; the plus already drawn keeps its texels for the rest of the frame.
    UiDrawList other = test_list();
    const float a_width = ui_text_width_with(other, fonts, 200, 0, "A");
    EXPECT_EQ(ui_draw_text_with(list, fonts, 0, 0, 200, 0, {1, 1, 1, 1}, "\xEF\x80\x91" "A"), 200 + a_width);
    EXPECT_EQ(test_quads(list).size(), 1u);
    EXPECT_EQ(atlas.glyphs.size(), 1u);
    EXPECT_EQ(atlas.pixels[texel + 3], inked);
    ui_draw_icon(list, 0, 0, 200, 0xF011, {1, 1, 1, 1});
    EXPECT_EQ(test_quads(list).size(), 1u);

    // The next frame starts on a cleared atlas and fills it again from the top.
    ui_clear(list);
    EXPECT_TRUE(atlas.glyphs.empty());
    EXPECT_EQ(atlas.pixels[texel + 3], 0);
    EXPECT_EQ(atlas.dirty_rows->first, 0u);
    EXPECT_EQ(atlas.dirty_rows->end, 2048u);
    ui_draw_icon(list, 0, 0, 200, 0xF011, {1, 1, 1, 1});
    const std::vector<TestQuad> again = test_quads(list);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].u0, 1.0f / 2048);
    EXPECT_EQ(again[0].v0, 1.0f / 2048);
}

TEST(SystemFontText, WithoutFacesFallsBackToTheBitmapFont) {
    SystemFonts none;
    UiDrawList list = test_list();
    EXPECT_EQ(ui_text_width_with(list, none, 20, 0, "Hi"), bitmap_font_text_width(ui_bitmap_font(list), "Hi", 2.5f));
    // Drawn as the bitmap text at scale 2.5, (1.25 × 20 − 8 × 2.5) / 2 = 2.5 pixels lower.
    UiDrawList font_list = test_list_with_font(), bitmap_list = test_list_with_font();
    ui_draw_text_with(font_list, none, 10, 20, 20, 0, {1, 1, 1, 1}, "AiB");
    ui_draw_bitmap_text(bitmap_list, 10, 22.5f, 2.5f, {1, 1, 1, 1}, "AiB", false);
    EXPECT_FALSE(font_list.vertices.empty());
    EXPECT_EQ(font_list.vertices, bitmap_list.vertices);
    EXPECT_FALSE(ui_text_glyph_from(list.text_atlas, none, 0, 'A', 16));
}

}  // namespace
