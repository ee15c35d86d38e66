// Measuring and laying out text in the world: section-sign codes for colours and
// styles, the "#" colour code, bold, underline and the limits of one run.
#include <gtest/gtest.h>

#include <string>

#include "render/font_text.h"

namespace {
namespace font_text_test {

const std::string kSection = "\xC2\xA7";  // U+00A7 in UTF-8

// A glyph of the given advance, four texels wide, on page 0.
BitmapGlyph glyph(float advance, uint8_t width = 4, uint16_t u = 0) {
    BitmapGlyph g;
    g.advance = advance;
    g.width = width;
    g.height = 8;
    g.u = u;
    g.y_offset = 0;
    return g;
}

TextAtlasLayout test_atlas() {
    TextAtlasLayout atlas;
    atlas.glyphs[uint32_t('A')] = glyph(6, 5, 0);
    atlas.glyphs[uint32_t('B')] = glyph(6, 5, 8);
    atlas.glyphs[uint32_t('X')] = glyph(6, 5, 16);
    atlas.glyphs[uint32_t(' ')] = glyph(4, 0);
    atlas.page_origins = {{0, 4}};
    atlas.atlas_width = 128;
    atlas.atlas_height = 132;
    return atlas;
}

struct Quad {
    float x0, y0, x1, y1;  // text space (identity transform)
    float r, g, b, a;
};

std::vector<Quad> quads_of(const std::vector<float>& v) {
    std::vector<Quad> out;
    for (size_t i = 0; i + 6 * kTextVertexFloats <= v.size(); i += 6 * kTextVertexFloats) {
        const float* tl = &v[i];
        const float* br = &v[i + 4 * kTextVertexFloats];
        out.push_back({tl[0], tl[1], br[0], br[1], tl[5], tl[6], tl[7], tl[8]});
    }
    return out;
}

std::vector<Quad> lay_out(const std::string& text, const TextAtlasLayout& atlas, float* pen_end = nullptr) {
    std::vector<float> out;
    TextLayoutContext cx;
    cx.atlas = &atlas;
    cx.out = &out;
    font_layout_text_3d(text, cx);
    if (pen_end) *pen_end = cx.pen_x;
    return quads_of(out);
}

TEST(FontText, MeasuresCodesAsTheyTakeEffect) {
    const TextAtlasLayout atlas = test_atlas();
    struct Case {
        std::string text;
        float width;
    };
    const Case cases[] = {
        {"AB", 12},
        {kSection + "lA", 7},                          // bold adds one
        {kSection + "lA" + kSection + "rA", 13},       // reset ends bold
        {kSection + "LA", 7},                          // codes fold to lower case
        {kSection + "l" + kSection + "aA", 6},         // a colour ends bold
        {kSection + "#ff0000ABX", 18},                 // a valid colour takes six characters
        {kSection + "l" + kSection + "#ff0000A", 6},   // and ends bold
        {kSection + "#zzzzzzX", 6},                    // an invalid one takes them too
        {kSection + "l" + kSection + "#zzzzzzX", 7},   // and leaves bold on
        {kSection + "#+ff000A", 6},                    // "+" and five digits, then A
        {kSection + "kAB", 12},                        // obfuscated is ignored
        {"A" + kSection, 6},                           // a final sign ends the text
        {"A A", 16},
        {"\xE2\x82\xAC", 0},                           // no glyph and no '?': nothing
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(font_measure_text(atlas.glyphs, c.text), c.width) << c.text;
    BitmapGlyphMap with_question = atlas.glyphs;
    with_question[uint32_t('?')] = glyph(5);
    EXPECT_FLOAT_EQ(font_measure_text(with_question, "\xE2\x82\xAC"), 5) << "the '?' stands in";
}

TEST(FontText, HexColourDrawsOnlyWhatFollowsInItsColour) {
    const TextAtlasLayout atlas = test_atlas();
    const auto red = lay_out(kSection + "#ff0000ABX", atlas);
    ASSERT_EQ(red.size(), 3u);
    for (const Quad& q : red) {
        EXPECT_FLOAT_EQ(q.r, 1);
        EXPECT_FLOAT_EQ(q.g, 0);
        EXPECT_FLOAT_EQ(q.b, 0);
    }
    EXPECT_FLOAT_EQ(red[0].x0, 0) << "the code takes no room";
    // An invalid number: only the X, in the colour in force (green from the code before).
    const auto kept = lay_out(kSection + "a" + kSection + "#zzzzzzX", atlas);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_FLOAT_EQ(kept[0].r, 0x55 / 255.0f);
    EXPECT_FLOAT_EQ(kept[0].g, 1);
    EXPECT_EQ(lay_out(kSection + "kA", atlas).size(), 1u);
    EXPECT_TRUE(lay_out(kSection, atlas).empty());
}

TEST(FontText, BoldUnderlineAndSpaces) {
    const TextAtlasLayout atlas = test_atlas();
    float pen = 0;
    // Bold: the glyph twice, one unit apart; underline from one unit left to the advance.
    const auto bold = lay_out(kSection + "l" + kSection + "nA", atlas, &pen);
    ASSERT_EQ(bold.size(), 3u);
    EXPECT_FLOAT_EQ(bold[0].x0, 0);
    EXPECT_FLOAT_EQ(bold[0].x1, 5);
    EXPECT_FLOAT_EQ(bold[1].x0, 1);
    EXPECT_FLOAT_EQ(bold[2].x0, -1);
    EXPECT_FLOAT_EQ(bold[2].x1, 7);
    EXPECT_FLOAT_EQ(bold[2].y0, 9);
    EXPECT_FLOAT_EQ(bold[2].y1, 10);
    EXPECT_FLOAT_EQ(pen, 7);
    // A space draws no glyph but advances, and takes its underline.
    const auto spaced = lay_out(kSection + "n A", atlas, &pen);
    ASSERT_EQ(spaced.size(), 3u);
    EXPECT_FLOAT_EQ(spaced[0].x0, -1);
    EXPECT_FLOAT_EQ(spaced[0].x1, 4);
    EXPECT_FLOAT_EQ(spaced[1].x0, 4) << "the A after the space";
    EXPECT_FLOAT_EQ(pen, 10);
    // Italic leans the top one unit right; strikethrough sits at 3.5..4.5.
    std::vector<float> raw;
    TextLayoutContext cx;
    cx.atlas = &atlas;
    cx.out = &raw;
    font_layout_text_3d(kSection + "o" + kSection + "mA", cx);
    ASSERT_EQ(raw.size(), 12 * kTextVertexFloats);
    EXPECT_FLOAT_EQ(raw[0], 1) << "top left leans";
    EXPECT_FLOAT_EQ(raw[2 * kTextVertexFloats], 0) << "bottom left stays";
    EXPECT_FLOAT_EQ(raw[6 * kTextVertexFloats + 1], 3.5f);
}

TEST(FontText, ColoursOverrideMultiplierAndTexels) {
    const TextAtlasLayout atlas = test_atlas();
    std::vector<float> out;
    TextLayoutContext cx;
    cx.atlas = &atlas;
    cx.out = &out;
    cx.base_colour = {1, 1, 1, 0.5f};
    cx.multiplier = {0.25f, 0.25f, 0.25f};
    font_layout_text_3d(kSection + "cB", cx);
    ASSERT_EQ(out.size(), 6 * kTextVertexFloats);
    EXPECT_FLOAT_EQ(out[5], 0.25f);                   // FF x 0.25
    EXPECT_FLOAT_EQ(out[6], 0x55 / 255.0f * 0.25f);   // 55 x 0.25
    EXPECT_FLOAT_EQ(out[8], 0.5f) << "the base alpha stays";
    EXPECT_FLOAT_EQ(out[3], 8 / 128.0f) << "u of B's left edge";
    EXPECT_FLOAT_EQ(out[4], 4 / 132.0f) << "v: the page lies below the white rows";
    out.clear();
    cx.override_colour = Rgba{0, 0, 1, 0.75f};
    font_layout_text_3d(kSection + "cB", cx);
    EXPECT_FLOAT_EQ(out[5], 0);
    EXPECT_FLOAT_EQ(out[7], 0.25f);
    EXPECT_FLOAT_EQ(out[8], 0.75f) << "the override's own alpha";
}

TEST(FontText, TransformMapsCornersAndLongRunsStop) {
    const TextAtlasLayout atlas = test_atlas();
    std::vector<float> out;
    // Scale by 0.025 and move to (1, 2, 3), as a name tag's transform might.
    const Mat4 m{0.025f, 0, 0, 0, 0, -0.025f, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    world_quad_push(128, 132, out, m, {{0, 0}, {40, 0}, {0, 40}, {40, 40}}, {0, 0, 128, 132}, {1, 1, 1, 1});
    ASSERT_EQ(out.size(), 6 * kTextVertexFloats);
    EXPECT_FLOAT_EQ(out[0], 1);
    EXPECT_FLOAT_EQ(out[1], 2);
    EXPECT_FLOAT_EQ(out[2], 3);
    EXPECT_FLOAT_EQ(out[4 * kTextVertexFloats + 0], 2);   // bottom right
    EXPECT_FLOAT_EQ(out[4 * kTextVertexFloats + 1], 1);
    EXPECT_FLOAT_EQ(out[4 * kTextVertexFloats + 3], 1);
    EXPECT_FLOAT_EQ(out[4 * kTextVertexFloats + 4], 1);

    // A hundred thousand characters lay out and measure as their first 4,096.
    const std::string huge(100000, 'A');
    float pen = 0;
    EXPECT_EQ(lay_out(huge, atlas, &pen).size(), kWorldTextCharLimit);
    EXPECT_FLOAT_EQ(pen, 6.0f * kWorldTextCharLimit);
    EXPECT_FLOAT_EQ(font_measure_text(atlas.glyphs, huge), 6.0f * kWorldTextCharLimit);
}

}  // namespace font_text_test
}  // namespace
