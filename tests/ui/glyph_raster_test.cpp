// Coverage by signed-area accumulation: squares in either direction, half and quarter
// pixels on the edges, overlaps of one and of both directions, curves through implied
// points, and the size limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>

#include "ui/glyph_raster.h"

namespace {

RasterPolygon square(float x0, float y0, float x1, float y1, bool clockwise = true) {
    RasterPolygon p{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (!clockwise) std::reverse(p.begin(), p.end());
    return p;
}

uint8_t at(const std::vector<uint8_t>& bitmap, uint32_t width, uint32_t x, uint32_t y) {
    return bitmap[y * width + x];
}

TEST(GlyphRaster, SquaresCoverInsideAndEdges) {
    for (bool clockwise : {true, false}) {
        auto bitmap = ttf_rasterize_glyph({square(2, 2, 12, 12, clockwise)}, 16, 16);
        EXPECT_EQ(at(bitmap, 16, 5, 5), 255);
        EXPECT_EQ(at(bitmap, 16, 1, 5), 0);
        EXPECT_EQ(at(bitmap, 16, 12, 5), 0);
        EXPECT_EQ(at(bitmap, 16, 5, 12), 0);
        EXPECT_EQ(std::accumulate(bitmap.begin(), bitmap.end(), 0), 100 * 255);
    }
    auto half = ttf_rasterize_glyph({square(0.5f, 0.5f, 10.5f, 10.5f)}, 12, 12);
    EXPECT_EQ(at(half, 12, 0, 5), 128);
    EXPECT_EQ(at(half, 12, 10, 5), 128);
    EXPECT_EQ(at(half, 12, 5, 0), 128);
    EXPECT_EQ(at(half, 12, 0, 0), 64);
    EXPECT_EQ(at(half, 12, 10, 10), 64);
}

TEST(GlyphRaster, OverlapsSaturateOrCancelByDirection) {
    auto same = ttf_rasterize_glyph({square(1, 1, 8, 8), square(4, 4, 11, 11)}, 12, 12);
    EXPECT_EQ(at(same, 12, 5, 5), 255);
    auto opposite = ttf_rasterize_glyph({square(1, 1, 8, 8), square(4, 4, 11, 11, false)}, 12, 12);
    EXPECT_EQ(at(opposite, 12, 5, 5), 0);
    EXPECT_EQ(at(opposite, 12, 2, 2), 255);
    EXPECT_EQ(at(opposite, 12, 9, 9), 255);
}

TEST(GlyphRaster, CoverageLeftOfTheBitmapStaysInItsRow) {
    // The square starts 3 pixels left of column 0: the rows below it must stay empty
    // instead of carrying the lost coverage along.
    auto bitmap = ttf_rasterize_glyph({square(-3, 1, 4, 4)}, 8, 8);
    EXPECT_EQ(at(bitmap, 8, 0, 2), 255);
    EXPECT_EQ(at(bitmap, 8, 5, 2), 0);
    for (uint32_t y = 4; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(at(bitmap, 8, x, y), 0) << x << "," << y;
}

TEST(GlyphRaster, OffCurveOnlyContourClosesThroughMidpoints) {
    // Four control points of a circle of radius 10 about (20, 20), y down.
    std::vector<TtfContour> contours{{{30, 20, false}, {20, 30, false}, {10, 20, false}, {20, 10, false}}};
    auto segments = flatten_contours(contours);
    ASSERT_FALSE(segments.empty());
    EXPECT_FLOAT_EQ(segments.front().x0, 25);
    EXPECT_FLOAT_EQ(segments.front().y0, 15);
    EXPECT_FLOAT_EQ(segments.back().x1, 25);
    EXPECT_FLOAT_EQ(segments.back().y1, 15);
    auto bitmap = rasterize_segments(segments);
    ASSERT_TRUE(bitmap);
    int cx = 20 - bitmap->origin_x, cy = 20 - bitmap->origin_y;
    EXPECT_EQ(bitmap->coverage[cy * bitmap->width + cx], 255);
    // One point is ignored; two give no area.
    EXPECT_TRUE(flatten_contours({{{1, 1, true}}}).empty());
    auto line = rasterize_segments(flatten_contours({{{1, 1, true}, {5, 5, true}}}));
    ASSERT_TRUE(line);
    EXPECT_EQ(std::accumulate(line->coverage.begin(), line->coverage.end(), 0), 0);
}

TEST(GlyphRaster, PlacementKeepsMarginsAndRefusesHugeGlyphs) {
    auto bitmap = rasterize_segments(flatten_contours({{{0, -10, true}, {5, -10, true}, {5, 0, true}, {0, 0, true}}}));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->origin_x, -1);
    EXPECT_EQ(bitmap->origin_y, -11);
    EXPECT_EQ(bitmap->width, 8u);
    EXPECT_EQ(bitmap->height, 12u);
    auto empty = rasterize_segments({});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->width, 0u);
    EXPECT_FALSE(rasterize_segments({{0, 0, 1100, 0}, {1100, 0, 0, 5}}));
    EXPECT_FALSE(rasterize_segments({{0, 0, 5, 1100}, {5, 1100, 0, 0}}));
}

// The rasterizer's bytes over random outlines: curves of one to many pieces, cells
// crossed on their edges, long and short segments, polygons reaching past every side
// of their buffer. FNV-1a of every bitmap's placement and bytes.
uint64_t raster_bytes_hash() {
    std::mt19937 rng(95);
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint32_t v) { h = (h ^ v) * 1099511628211ull; };
    auto coordinate = [&rng](int span, int low) { return float(int(rng() % uint32_t(span * 7)) + low * 7) / 7.0f; };
    for (int k = 0; k < 300; ++k) {
        std::vector<TtfContour> contours(1 + rng() % 3);
        const int span = k % 2 ? 12 : 60;
        for (TtfContour& c : contours) {
            c.resize(3 + rng() % 10);
            for (TtfPoint& p : c) p = {coordinate(span, -4), coordinate(span, -4), rng() % 3 != 0};
        }
        std::optional<GlyphBitmap> b = rasterize_outline(contours);
        mix(b.has_value());
        if (b) {
            for (uint32_t v : {uint32_t(b->origin_x), uint32_t(b->origin_y), b->width, b->height}) mix(v);
            for (uint8_t c : b->coverage) mix(c);
        }
        // Polygons straight into a 20 x 20 buffer, reaching past every side of it.
        std::vector<RasterPolygon> polygons(1 + rng() % 2);
        for (RasterPolygon& p : polygons) {
            p.resize(3 + rng() % 6);
            for (RasterPoint& q : p) q = {coordinate(40, -10), coordinate(40, -10)};
        }
        for (uint8_t c : ttf_rasterize_glyph(polygons, 20, 20)) mix(c);
    }
    return h;
}

// The hash the rasterizer gave before it was made faster (g++ and clang alike): a
// change that moves a single coverage byte shows here.
TEST(GlyphRaster, RandomOutlinesKeepTheirBytes) { EXPECT_EQ(raster_bytes_hash(), 0x01d37ae2b47c16c4u); }

// A glyph's bitmap sums its coverage over the inner cells only when its frame stayed
// empty; it must give the bytes of the plain running sum over every cell, also where
// rounding or a damaged outline (a NaN, clamped into the first column) reaches the
// frame. The plain sum runs over the same edges in the same order, moved as the
// glyph path moves them.
TEST(GlyphRaster, GlyphBitmapsMatchThePlainSumOverEveryCell) {
    std::mt19937 rng(2612);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int k = 0; k < 400; ++k) {
        RasterPolygon polygon(3 + rng() % 8);
        for (RasterPoint& p : polygon)
            p = {float(int(rng() % 4000)) / 256.0f - 4, float(int(rng() % 4000)) / 256.0f - 4};
        if (k % 4 == 3) polygon[rng() % polygon.size()].x = nan;
        std::vector<RasterSegment> segments;
        for (size_t i = 0; i < polygon.size(); ++i) {
            const RasterPoint& a = polygon[i];
            const RasterPoint& b = polygon[(i + 1) % polygon.size()];
            segments.push_back({a.x, a.y, b.x, b.y});
        }
        std::optional<GlyphBitmap> glyph = rasterize_segments(segments);
        ASSERT_TRUE(glyph.has_value()) << k;
        const float sx = float(-glyph->origin_x), sy = float(-glyph->origin_y);
        RasterPolygon moved;
        for (const RasterSegment& seg : segments) moved.push_back({seg.x0 + sx, seg.y0 + sy});
        const std::vector<uint8_t> plain = ttf_rasterize_glyph({moved}, glyph->width, glyph->height);
        EXPECT_TRUE(plain == glyph->coverage) << k;
    }
}

}  // namespace
