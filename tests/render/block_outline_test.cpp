// The block outline's edges (silhouette and creases of the shape, no lines on faces
// shared between boxes), how far its ends stand off the shape, and its line width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "render/block_outline.h"

namespace {

using Segment = std::tuple<float, float, float, float, float, float>;

// Lines as sorted end pairs, so tests compare sets of edges whatever the order.
std::set<Segment> segments_of(const std::vector<OutlineLine>& lines) {
    std::set<Segment> out;
    for (const OutlineLine& l : lines) {
        auto a = l.from, b = l.to;
        if (b < a) std::swap(a, b);
        out.insert({a[0], a[1], a[2], b[0], b[1], b[2]});
    }
    return out;
}

float total_length(const std::vector<OutlineLine>& lines) {
    float sum = 0;
    for (const OutlineLine& l : lines)
        sum += std::fabs(l.to[0] - l.from[0]) + std::fabs(l.to[1] - l.from[1]) + std::fabs(l.to[2] - l.from[2]);
    return sum;
}

TEST(BlockOutline, CubeSlabAndStairEdges) {
    const auto cube = block_outline_edges({});
    EXPECT_EQ(cube.size(), 12u);
    EXPECT_FLOAT_EQ(total_length(cube), 12);
    const BlockBox slab{0, 0, 0, 1, 0.5f, 1};
    const auto slab_edges = block_outline_edges(std::span(&slab, 1));
    EXPECT_EQ(slab_edges.size(), 12u);
    EXPECT_FLOAT_EQ(total_length(slab_edges), 10);

    // A stair: the bottom slab and the upper back half. The shared face's edges go; the
    // silhouette (an L along x) and the step's inner corner stay.
    const std::vector<BlockBox> stair{{0, 0, 0, 1, 0.5f, 1}, {0, 0.5f, 0.5f, 1, 1, 1}};
    const auto edges = block_outline_edges(stair);
    const auto set = segments_of(edges);
    // Six corners of the L on each side (x = 0 and x = 1), joined along x: 6 + 6 + 6.
    EXPECT_EQ(edges.size(), 18u);
    EXPECT_TRUE(set.contains({0, 0.5f, 0, 1, 0.5f, 0})) << "the step's front edge";
    EXPECT_TRUE(set.contains({0, 0.5f, 0.5f, 1, 0.5f, 0.5f})) << "the inner corner of the step";
    EXPECT_FALSE(set.contains({0, 0.5f, 1, 1, 0.5f, 1})) << "no line across the flat back face";
    // Lines along x run the whole width: no line is broken where the boxes meet.
    for (const OutlineLine& l : edges)
        if (l.from[1] == l.to[1] && l.from[2] == l.to[2]) {
            EXPECT_FLOAT_EQ(std::fabs(l.to[0] - l.from[0]), 1);
        }
}

TEST(BlockOutline, CloseCoordinatesMergeAndTwoTouchingCubesMakeOneBox) {
    // Two halves meeting at x 0.5 (one of them 0.000005 off): one box, 12 edges.
    const std::vector<BlockBox> halves{{0, 0, 0, 0.5f, 1, 1}, {0.500005f, 0, 0, 1, 1, 1}};
    const auto edges = block_outline_edges(halves);
    EXPECT_EQ(edges.size(), 12u);
    EXPECT_NEAR(total_length(edges), 12, 1e-4f);
    // Just over the merge distance apart the gap stays: two boxes, 24 edges.
    const std::vector<BlockBox> apart{{0, 0, 0, 0.5f, 1, 1}, {0.5001f, 0, 0, 1, 1, 1}};
    EXPECT_EQ(block_outline_edges(apart).size(), 24u);
}

TEST(BlockOutline, EndsStandOffTheShapeAndLinesMakeSixVertices) {
    // Away from the centre on every axis, including a point on the centre's plane.
    const OutlinePoint p = outline_push_out({10, -2, 0}, {1, 0, 0.5f}, {0.5f, 0.5f, 0.5f});
    EXPECT_FLOAT_EQ(p[0], 11.002f);
    EXPECT_FLOAT_EQ(p[1], -2.002f);
    EXPECT_FLOAT_EQ(p[2], 0.502f) << "on the centre counts as the positive side";
    const OutlinePoint centre = outline_shape_centre(std::vector<BlockBox>{{0, 0, 0, 1, 0.5f, 1}, {0, 0.5f, 0.5f, 1, 1, 1}});
    EXPECT_FLOAT_EQ(centre[1], 0.5f);
    EXPECT_FLOAT_EQ(centre[2], 0.625f);

    const auto v = outline_line_vertices({}, {0, 0, 0});
    ASSERT_EQ(v.size(), 12u * 6 * 7);
    // The first line's quad: (A, B, -1), (A, B, +1), (B, A, -1), (A, B, -1), (B, A, -1), (B, A, +1).
    const float sides[6] = {-1, 1, -1, -1, -1, 1};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(v[i * 7 + 6], sides[i]) << i;
    EXPECT_EQ(v[2 * 7], v[0 * 7 + 3]) << "the third vertex sits at the far end";
    for (size_t i = 0; i < v.size(); i += 7)
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(std::fabs(v[i + k] - 0.5f), 0.502f, 1e-6f);
}

TEST(BlockOutline, WidthFollowsTheViewportAndTheAddonStyle) {
    struct Case {
        uint32_t width;
        std::optional<OutlineStyle> style;
        float pixels;
    };
    const OutlineStyle thick{{1, 0, 0}, 0.95f, 2.5f};
    const Case cases[] = {{1920, std::nullopt, 2.5f}, {3840, std::nullopt, 5.0f}, {800, std::nullopt, 2.5f},
                          {0, std::nullopt, 2.5f},    {3840, thick, 5.0f},        {800, thick, 2.5f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(outline_look(c.style, c.width).width, c.pixels) << c.width;
    EXPECT_FLOAT_EQ(outline_look(std::nullopt, 1920).colour[3], 0.4f);
    EXPECT_FLOAT_EQ(outline_look(thick, 1920).colour[0], 1);
    EXPECT_FLOAT_EQ(outline_look(thick, 1920).colour[3], 0.95f);
}

}  // namespace
