/*
 * Checks how text with section sign codes is measured and drawn, by comparing widths and the quads
 * left in a UiDrawList with values worked out by hand. Most drawing tests install a small test
 * font whose page lies in the atlas, draw a run, and read position, texture and colour back
 * through test_quads. Drawing appends to the list's vertices, so a test that draws again first
 * clears them. The remaining tests cover the built-in font, refused fonts and the codes in force
 * at the end of a text.
 */
#include "ui/bitmap_text.h"

#include "ui/builtin_font.h"
#include "ui/section_codes.h"
#include "ui_test_support.h"

namespace {

// Widths are the sum of the advances less the final gap, times the scale. Bold adds one to each
// advance, so bold AB is 7 + 6 - 1 = 12. A valid colour code or a reset ends bold, which gives 7 +
// 5 - 1 = 11 when only the A is bold.
TEST(BitmapFontWidth, CodesBoldAndMissingGlyphs) {
    const BitmapFontData data = test_font_data();
    BitmapFont font{data.glyphs};
    struct Case {
        const char* text;
        float width;
    };
    // A advances 6, B 5, ? 6; the last glyph's one-pixel gap is not counted.
    const Case cases[] = {
        {"", 0},
        {SECTION "c" SECTION "l", 0},
        {"AB", 10},
        {SECTION "lAB", 12},
        {SECTION "l" SECTION "rAB", 10},
        {SECTION "lA" SECTION "cB", 11},
        {SECTION "lA" SECTION "#00ff00B", 11},
        {SECTION "lA" SECTION "#zzzzzzB", 12},  // not a colour: bold stays on
        {"A" SECTION "xB", 10},
        {"A" SECTION, 5},
        {SECTION "#12", 0},
        {SECTION "#zz1234A", 5},
        {"\xC3\x84", 5},  // missing: the question mark
        {"A B", 14},
    };
    for (const Case& c : cases) EXPECT_EQ(bitmap_font_text_width(font, c.text, 1), c.width) << c.text;
    EXPECT_EQ(bitmap_font_text_width(font, "AB", 2.5f), 25);
    // With the question mark gone too, a missing character adds nothing and only the A counts, 6 -
    // 1.
    font.glyphs.erase(U'?');
    EXPECT_EQ(bitmap_font_text_width(font, "A\xC3\x84", 1), 5);
    // Without glyphs, 6 a character of the stripped text.
    EXPECT_EQ(bitmap_font_text_width(bitmap_font_empty(), SECTION "cab\xC3\xA9", 2), 36);
}

TEST(BitmapText, GlyphQuadsFromThePageInTheAtlas) {
    UiDrawList list = test_list_with_font();
    ASSERT_EQ(list.font_page_origins.size(), 1u);
    // The page starts at (0, 64) in the atlas, so every expected v below is the glyph's own v plus
    // 64.
    EXPECT_EQ(list.font_page_origins[0].x, 0);
    EXPECT_EQ(list.font_page_origins[0].y, 64);
    const float width = ui_draw_bitmap_text_run(list, 10, 20, 2, {0.5f, 0.5f, 0.5f, 0.8f}, "A iB", false);
    EXPECT_EQ(width, (6 + 4 + 2 + 5 - 1) * 2);
    const std::vector<TestQuad> q = test_quads(list);
    ASSERT_EQ(q.size(), 3u);  // the space has no texels
    const float s = 1.0f / 1024;
    auto rect = [](const TestQuad& t) { return std::vector<float>{t.left, t.top, t.right, t.bottom}; };
    auto uv = [](const TestQuad& t) { return std::vector<float>{t.u0, t.v0, t.u1, t.v1}; };
    // A is 5 by 8 texels, doubled by the scale. The i starts at 10 + (6 + 4) * 2 = 30, since the
    // space moves the pen although it draws nothing.
    EXPECT_EQ(rect(q[0]), (std::vector<float>{10, 20, 20, 36}));
    EXPECT_EQ(uv(q[0]), (std::vector<float>{0, 64 * s, 5 * s, 72 * s}));
    EXPECT_EQ(rect(q[1]), (std::vector<float>{30, 20, 32, 36}));
    EXPECT_EQ(uv(q[1]), (std::vector<float>{24 * s, 64 * s, 25 * s, 72 * s}));
    EXPECT_EQ(rect(q[2]), (std::vector<float>{34, 20, 42, 36}));
    EXPECT_EQ((std::vector<float>{q[2].r, q[2].a}), (std::vector<float>{0.5f, 0.8f}));
}

// The glyph's scale multiplies the text scale, so A becomes 5 * 0.5 * 2 = 5 wide and 8 high. A
// positive y_offset raises it: the top is 10 - 2 * 2 = 6.
TEST(BitmapText, GlyphScaleAndOffsetPlaceTheQuad) {
    UiDrawList list = test_list({test_sprite("font/page", 128, 128)});
    BitmapFontData data = test_font_data();
    data.glyphs[U'A'].scale = 0.5f;
    data.glyphs[U'A'].y_offset = 2;
    ui_set_bitmap_font(list, data);
    ui_draw_bitmap_text_run(list, 0, 10, 2, {}, "A", false);
    const TestQuad q = test_quads(list).at(0);
    EXPECT_EQ((std::vector<float>{q.left, q.top, q.right, q.bottom}), (std::vector<float>{0, 6, 5, 14}));
}

TEST(BitmapText, StylesBoldItalicUnderlineStrikethrough) {
    UiDrawList list = test_list_with_font();
    // Bold: twice, one scale unit apart, and one more pixel of advance.
    EXPECT_EQ(ui_draw_bitmap_text_run(list, 0, 0, 2, {}, SECTION "lAB", false), (7 + 6 - 1) * 2);
    std::vector<TestQuad> q = test_quads(list);
    ASSERT_EQ(q.size(), 4u);
    // Each letter is followed by its bold copy 2 to the right. B starts at 14 because bold A
    // advances 7 units.
    EXPECT_EQ((std::vector<float>{q[0].left, q[1].left, q[2].left, q[3].left}), (std::vector<float>{0, 2, 14, 16}));

    // Italic: the top corners one scale unit to the right.
    list.vertices.clear();
    ui_draw_bitmap_text_run(list, 0, 0, 2, {}, SECTION "oA", false);
    std::vector<TestVertex> v = test_vertices(list);
    // Vertices 0 and 1 are the top corners, 2 and 4 the bottom ones. Only the top pair moves, by
    // 2, so the glyph leans right.
    EXPECT_EQ((std::vector<float>{v[0].x, v[1].x, v[2].x, v[4].x}), (std::vector<float>{2, 12, 0, 10}));

    // Underline and strikethrough start one scale unit left of the glyph and end at
    // its advance.
    list.vertices.clear();
    ui_draw_bitmap_text_run(list, 10, 20, 2, {}, SECTION "n" SECTION "mA", false);
    q = test_quads(list);
    ASSERT_EQ(q.size(), 3u);
    const float solid_u = kSolidLeft / 1024;
    // The glyph is the first quad and the lines follow. The underline's top is 20 + 9 * 2 = 38,
    // below the glyph, and the strikethrough's is 20 + 3.5 * 2 = 27. Both run from 10 - 2 to 10 +
    // 6 * 2.
    EXPECT_EQ((std::vector<float>{q[1].left, q[1].top, q[1].right, q[1].bottom, q[1].u0}),
              (std::vector<float>{8, 38, 22, 40, solid_u}));
    EXPECT_EQ((std::vector<float>{q[2].left, q[2].top, q[2].right, q[2].bottom}), (std::vector<float>{8, 27, 22, 29}));
}

TEST(BitmapText, CodesThatDrawNothing) {
    UiDrawList list = test_list_with_font();
    struct Case {
        const char* text;
        size_t quads;
        float width;
    };
    // The same rules as for measuring, now with the number of quads, so that drawing and measuring
    // agree about which characters a code swallows.
    const Case cases[] = {
        {"", 0, 0},                          // never below 0
        {SECTION "c" SECTION "l", 0, 0},     // codes only
        {"A" SECTION, 1, 5},                 // a final section sign
        {SECTION "xA", 1, 5},                // an unknown code eats its character
        {SECTION "#zz1234A", 1, 5},          // six characters eaten, no colour
    };
    for (const Case& c : cases) {
        list.vertices.clear();
        EXPECT_EQ(ui_draw_bitmap_text_run(list, 0, 0, 1, {0.2f, 0.3f, 0.4f, 1}, c.text, false), c.width) << c.text;
        const std::vector<TestQuad> q = test_quads(list);
        EXPECT_EQ(q.size(), c.quads) << c.text;
        // None of these codes may change the colour passed in.
        for (const TestQuad& t : q) EXPECT_EQ((std::vector<float>{t.r, t.g, t.b}), (std::vector<float>{0.2f, 0.3f, 0.4f})) << c.text;
    }
}

TEST(BitmapText, ColourCodesAndTheShadow) {
    UiDrawList list = test_list_with_font();
    // The reset brings back the colour passed by the caller, and the colour code replaces red,
    // green and blue but keeps the caller's alpha of 0.5. The width is (6 + 5 + 6 - 1) * 2 = 32;
    // the shadow does not add to it.
    const float width = ui_draw_bitmap_text(list, 4, 6, 2, {1, 1, 1, 0.5f}, "A" SECTION "cB" SECTION "rA", true);
    EXPECT_EQ(width, 32);
    const std::vector<TestQuad> q = test_quads(list);
    // The whole shadow run is drawn before the text, so no shadow covers a neighbouring letter.
    ASSERT_EQ(q.size(), 6u);
    const float r = 1, g = 0x55 / 255.0f;
    const std::vector<std::vector<float>> want = {
        // Shadow pass, one scale unit down and right, every colour at a quarter.
        {6, 8, 0.25f, 0.25f, 0.25f, 0.5f}, {18, 8, r * 0.25f, g * 0.25f, g * 0.25f, 0.5f}, {28, 8, 0.25f, 0.25f, 0.25f, 0.5f},
        {4, 6, 1, 1, 1, 0.5f}, {16, 6, r, g, g, 0.5f}, {26, 6, 1, 1, 1, 0.5f},
    };
    for (size_t i = 0; i < 6; ++i) {
        const std::vector<float> got = {q[i].left, q[i].top, q[i].r, q[i].g, q[i].b, q[i].a};
        for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[i][k], 1e-6) << i << " " << k;
    }
    // RGB codes: six characters, a leading plus sign among them.
    const std::pair<const char*, uint32_t> rgb[] = {{SECTION "#8040ffA", 0x8040ff}, {SECTION "#+8040fA", 0x08040f}};
    for (const auto& [text, value] : rgb) {
        list.vertices.clear();
        ui_draw_bitmap_text_run(list, 0, 0, 1, {}, text, false);
        const std::vector<TestQuad> got = test_quads(list);
        ASSERT_EQ(got.size(), 1u) << text;
        EXPECT_NEAR(got[0].r, (value >> 16) / 255.0f, 1e-6) << text;
        EXPECT_NEAR(got[0].g, ((value >> 8) & 0xff) / 255.0f, 1e-6) << text;
        EXPECT_NEAR(got[0].b, (value & 0xff) / 255.0f, 1e-6) << text;
    }
}

TEST(BitmapText, MissingGlyphsUseTheQuestionMarkOrNothing) {
    UiDrawList list = test_list({test_sprite("font/page", 128, 128)});
    BitmapFontData data = test_font_data();
    ui_set_bitmap_font(list, data);
    ui_draw_bitmap_text_run(list, 0, 0, 1, {}, "\xE2\x82\xAC", false);
    // The question mark's cell starts at u 16 on the page, which shows that it was drawn in place
    // of the missing character.
    EXPECT_EQ(test_quads(list).at(0).u0, 16.0f / 1024);
    data.glyphs.erase(U'?');
    ui_set_bitmap_font(list, data);
    list.vertices.clear();
    // The literal is split because A is a hex digit and would otherwise be read as part of the
    // \xAC escape. The missing character has no advance, so the width is 6 + 6 - 1 = 11.
    EXPECT_EQ(ui_draw_bitmap_text_run(list, 0, 0, 1, {}, "A\xE2\x82\xAC" "A", false), 11);
    EXPECT_EQ(test_quads(list).size(), 2u);
}

TEST(BitmapText, WithoutAFontTheBuiltinFontDrawsCapitals) {
    UiDrawList list = test_list();
    const float width = ui_draw_bitmap_text(list, 10, 20, 2, {0.1f, 0.2f, 0.3f, 0.5f}, SECTION "lab$1", true);
    // The style code is stripped and the four characters left take 6 units each, the gap for "$"
    // and the last letter's spacing included: 2 * 6 * 4 = 48.
    EXPECT_EQ(width, 2 * 6 * 4);
    const std::vector<TestQuad> q = test_quads(list);
    // Here each shadow comes directly before its own glyph, unlike the bitmap font's separate
    // shadow pass. Even indexes are therefore shadows and odd ones glyphs.
    ASSERT_EQ(q.size(), 6u);  // shadow and glyph for A, B and 1; "$" is a gap
    const float s = 1.0f / 1024;
    const int a = *builtin_glyph_index(U'A'), one = *builtin_glyph_index(U'1');
    // A built-in glyph is 5 by 7, so at scale 2 the shadow covers 10 by 14 from (12, 22).
    EXPECT_EQ((std::vector<float>{q[0].left, q[0].top, q[0].right, q[0].bottom, q[0].r, q[0].a}),
              (std::vector<float>{12, 22, 22, 36, 0, 0.6f * 0.5f}));  // the shadow fades with the text
    EXPECT_EQ((std::vector<float>{q[1].left, q[1].top, q[1].u0, q[1].v0, q[1].u1, q[1].v1}),
              (std::vector<float>{10, 20, builtin_cell_x(a) * s, builtin_cell_y(a) * s, (builtin_cell_x(a) + 5) * s,
                                  (builtin_cell_y(a) + 7) * s}));
    EXPECT_EQ((std::vector<float>{q[1].r, q[1].g, q[1].b, q[1].a}), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.5f}));
    // The last quad is the glyph of the fourth character, three steps of 6 * 2 from the start.
    EXPECT_EQ(q[5].left, 10 + 3 * 12);
    EXPECT_EQ(q[5].u0, builtin_cell_x(one) * s);
}

// One page that is not among the sprites is enough to refuse the font. Its origin is still
// recorded, as (-1, -1), so the origins keep the order of page_names.
TEST(BitmapText, AFontWithAMissingPageIsNotInstalled) {
    UiDrawList list = test_list({test_sprite("font/page", 128, 128)});
    BitmapFontData data = test_font_data();
    data.page_names.push_back("font/other");
    ui_set_bitmap_font(list, data);
    EXPECT_EQ(list.bitmap_font, nullptr);
    ASSERT_EQ(list.font_page_origins.size(), 2u);
    EXPECT_EQ(list.font_page_origins[1].x, -1);
    EXPECT_EQ(list.font_page_origins[1].y, -1);
    // An installed font stays when a later one lacks a page.
    ui_set_bitmap_font(list, test_font_data());
    // Kept to compare the pointer itself, which shows that the refused font left the same object
    // in place.
    const auto installed = list.bitmap_font;
    ASSERT_NE(installed, nullptr);
    ui_set_bitmap_font(list, data);
    EXPECT_EQ(list.bitmap_font, installed);
}

// The result is a normal form, not a copy of the codes: colour first, then styles in the order k,
// l, m, n, o. Hex digits become lower case, an RGB value equal to a named colour becomes that
// colour's short code, and a code cut off by the end of the text is padded, so #12 gives #000012.
// Unknown codes and a lone final sign leave no trace.
TEST(FontActiveCodes, CodesInForceAtTheEnd) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain", ""},
        {SECTION "c" SECTION "lred" SECTION "r", ""},
        {SECTION "c" SECTION "lred", SECTION "c" SECTION "l"},
        {SECTION "#FF5556x", SECTION "#ff5556"},
        {SECTION "#FF5555x", SECTION "c"},
        {SECTION "#12", SECTION "#000012"},
        {SECTION "#zz1234", ""},
        {SECTION "l" SECTION "o" SECTION "k" SECTION "n" SECTION "m", SECTION "k" SECTION "l" SECTION "m" SECTION "n" SECTION "o"},
        {SECTION "lbold" SECTION "Aaqua", SECTION "a"},  // a colour clears the styles; letters in any case
        {SECTION "e" SECTION "x" SECTION "l", SECTION "e" SECTION "l"},
        {SECTION "e" SECTION, SECTION "e"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(font_active_codes(text), want) << text;
}

}  // namespace
