// The face reader on small fonts written by tests/tools/make_test_fonts.py: a sound
// face and hostile ones, each of which must fail the face or leave the glyph missing.
#include <gtest/gtest.h>

#include "support/platform_skip.h"
#include "test_fonts.h"
#include "ui/glyph_raster.h"
#include "ui/truetype_face.h"

namespace {

std::optional<TtfFace> load(const char* name) { return ttf_parse_face(test_font_bytes(name)); }

std::vector<TtfContour> outline(const TtfFace& face, uint16_t glyph, bool* ok = nullptr) {
    std::vector<TtfContour> out;
    bool result = ttf_glyph_outline(face, glyph, 0, out, {});
    if (ok) *ok = result;
    return out;
}

TEST(TrueTypeFace, SoundFaceGivesMetricsMapAndOutlines) {
    ZARN_SKIP_ON_WINDOWS("the test fonts are written by python3");
    auto face = load("sound.ttf");
    ASSERT_TRUE(face);
    EXPECT_EQ(face->units_per_em, 1000);
    EXPECT_EQ(face->ascender, 800);
    EXPECT_EQ(face->descender, -200);
    EXPECT_EQ(face->num_glyphs, 3);
    EXPECT_EQ(face->cmap.at('A'), 1);
    EXPECT_EQ(face->cmap.at('B'), 2);
    auto square = outline(*face, 1);
    ASSERT_EQ(square.size(), 1u);
    ASSERT_EQ(square[0].size(), 4u);
    EXPECT_EQ(square[0][2].x, 600);
    EXPECT_EQ(square[0][2].y, 700);
    // The composite places the square twice, the second 700 units to the right.
    auto pair = outline(*face, 2);
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[1][0].x, 800);
    EXPECT_EQ(ttf_advance_width(*face, 1), 700);
    // An index equal to the glyph count is empty, not damaged.
    bool ok = false;
    EXPECT_TRUE(outline(*face, 3, &ok).empty());
    EXPECT_TRUE(ok);
}

// Scales and nesting are compared with FreeType (truetype_freetype_test); point
// matching is not supported, so such a component stays where it is drawn.
TEST(TrueTypeFace, PointMatchedComponentsArePlacedAtTheOrigin) {
    ZARN_SKIP_ON_WINDOWS("the test fonts are written by python3");
    auto face = load("composites.ttf");
    ASSERT_TRUE(face);
    const auto matched = outline(*face, 7), plain = outline(*face, 2);
    ASSERT_EQ(matched.size(), 2u);
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(matched[1].size(), plain[0].size());
    for (size_t i = 0; i < plain[0].size(); ++i) {
        EXPECT_EQ(matched[1][i].x, plain[0][i].x);
        EXPECT_EQ(matched[1][i].y, plain[0][i].y);
    }
}

TEST(TrueTypeFace, HostileFilesFailTheFace) {
    ZARN_SKIP_ON_WINDOWS("the test fonts are written by python3");
    for (const char* name : {"five_bytes.ttf", "directory_past_end.ttf", "cmap_past_end.ttf", "upem_zero.ttf",
                             "format12_huge.ttf", "format4_overlapping.ttf", "no_glyf.ttf", "loca_format_2.ttf"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(load(name));
    }
}

// The full-repertoire maps come first and cannot be used; the BMP map behind them can.
TEST(TrueTypeFace, UnusableCharacterMapGivesWayToTheNext) {
    ZARN_SKIP_ON_WINDOWS("the test fonts are written by python3");
    auto face = load("cmap_fallback.ttf");
    ASSERT_TRUE(face);
    EXPECT_EQ(face->cmap, (TtfCmap{{'A', 1}, {'B', 2}}));
}

// Each of these glyphs reads bytes that are not its own, or hands out points again and
// again: the glyph is missing (false), whatever the rest of the face does.
TEST(TrueTypeFace, GlyphsReachingBeyondTheirDataAreMissing) {
    ZARN_SKIP_ON_WINDOWS("the test fonts are written by python3");
    struct Case {
        const char* font;
        uint16_t glyph;
    };
    for (const Case& c : {Case{"contours_down_and_up.ttf", 1}, Case{"loca_past_glyf.ttf", 2},
                          Case{"deep_composite.ttf", 10}, Case{"many_points.ttf", 2}}) {
        SCOPED_TRACE(testing::Message() << c.font << " glyph " << c.glyph);
        auto face = load(c.font);
        ASSERT_TRUE(face);
        bool ok = true;
        auto contours = outline(*face, c.glyph, &ok);
        EXPECT_FALSE(ok);
        uint64_t points = 0;
        for (const auto& contour : contours) points += contour.size();
        EXPECT_LE(points, kTtfMaxOutlinePoints);
    }
    // The same faces' sound glyphs still read.
    bool ok = false;
    EXPECT_EQ(outline(*load("loca_past_glyf.ttf"), 1, &ok).size(), 1u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(outline(*load("many_points.ttf"), 1, &ok)[0].size(), 60000u);
    EXPECT_TRUE(ok);
}

TEST(TrueTypeFace, AdvancesComeFromTheMetricsTableOnly) {
    ZARN_SKIP_ON_WINDOWS("the test fonts are written by python3");
    struct Case {
        const char* font;
        std::optional<uint16_t> advance;
    };
    for (const Case& c : {Case{"sound.ttf", 700}, Case{"missing_hmtx_bytes.ttf", std::nullopt},
                          Case{"short_hmtx_inside.ttf", std::nullopt}, Case{"no_long_metrics.ttf", 0}}) {
        SCOPED_TRACE(c.font);
        auto face = load(c.font);
        ASSERT_TRUE(face);
        EXPECT_EQ(ttf_advance_width(*face, 1), c.advance);
    }
}

TEST(TrueTypeFace, HostileGlyphsAreBoundedAndMissing) {
    ZARN_SKIP_ON_WINDOWS("the test fonts are written by python3");
    // A composite naming itself 100 times runs out of its component budget.
    auto self = load("self_composite.ttf");
    ASSERT_TRUE(self);
    bool ok = true;
    outline(*self, 2, &ok);
    EXPECT_FALSE(ok);
    // Glyph k (2 … 11) names glyph k − 1, down to the square: a simple glyph is still
    // read at depth 8 (a composite there fails the glyph, above).
    auto deep = load("deep_composite.ttf");
    ASSERT_TRUE(deep);
    EXPECT_EQ(outline(*deep, 9, &ok).size(), 1u);
    EXPECT_TRUE(ok);
    // A flag repeat that overshoots the points still gives the contour.
    auto repeat = load("flag_repeat_overshoot.ttf");
    ASSERT_TRUE(repeat);
    EXPECT_EQ(outline(*repeat, 1, &ok).size(), 1u);
    EXPECT_TRUE(ok);
    // Coordinates far beyond any pixel count make no bitmap rather than undefined casts.
    auto huge = load("huge_coordinates.ttf");
    ASSERT_TRUE(huge);
    auto contours = outline(*huge, 1, &ok);
    ASSERT_TRUE(ok);
    for (auto& c : contours)
        for (auto& p : c) p.x *= 12.5f, p.y *= 12.5f;
    EXPECT_FALSE(rasterize_segments(flatten_contours(contours)));
}

}  // namespace
