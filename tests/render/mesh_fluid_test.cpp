// Fluid meshing: flat still surfaces and undersides as merged quads, sloped tops at
// the averaged corner heights, flow turning the texture, side walls with their
// overlay texture, and the lists water and lava go to.
#include <gtest/gtest.h>

#include <cmath>

#include "render/mesh_fixture.h"

namespace {
namespace mesh_fluid_test {

using namespace mesh_fixture;

// A full layer of one state at y across all nine columns.
void layer(Patch& patch, int y, uint16_t state) { patch.fill(-16, y, -16, 31, y, 31, state); }

TEST(MeshFluid, StillLayersMergeIntoSurfaceAndUndersideQuads) {
    const auto table = mesh_fixture::table();
    struct Case {
        uint16_t state;
        int top_list, under_list;
        uint16_t layer;
        uint8_t tint;
    };
    for (const Case c : {Case{Water, 15, 14, kWaterStill, 5}, Case{Lava, 3, 2, kLavaStill, 0}}) {
        Patch patch;
        layer(patch, 4, c.state);
        const ChunkMesh m = mesh(patch, *table, true);
        const auto quads = quads_of(m);
        ASSERT_EQ(quads.size(), 2u) << c.state;
        // Lists in order: the underside's list comes before the top's.
        const ChunkQuad& top = quads[1].quad;
        const ChunkQuad& under = quads[0].quad;
        EXPECT_EQ(quads[1].list, c.top_list);
        EXPECT_EQ(quads[0].list, c.under_list);
        for (const ChunkQuad* q : {&top, &under}) {
            EXPECT_EQ(q->width, 16);
            EXPECT_EQ(q->height, 16);
            EXPECT_EQ(q->y, 4);
            EXPECT_EQ(q->layer, c.layer);
            EXPECT_EQ(q->tint, c.tint);
            EXPECT_EQ(q->family, 0);
            EXPECT_EQ(q->sky, (std::array<uint8_t, 4>{60, 60, 60, 60}));
            EXPECT_EQ(q->occlusion, (std::array<uint8_t, 4>{0, 0, 0, 0}));
        }
        EXPECT_TRUE(top.fluid_surface);
        EXPECT_FALSE(top.fluid_underside);
        EXPECT_TRUE(under.fluid_underside);
        EXPECT_EQ(under.face, 2);
        EXPECT_TRUE(m.model_words.empty());
    }
}

// Heights of the four top corners, read back from a fluid face's vertices.
std::array<float, 4> top_heights(const std::vector<ChunkModelVertex>& v, size_t first, float cell_y) {
    // Vertices 0, 1, 2, 0, 2, 3: corners (-X -Z), (-X +Z), (+X +Z), (+X -Z).
    return {v[first].y - cell_y, v[first + 1].y - cell_y, v[first + 2].y - cell_y, v[first + 5].y - cell_y};
}

TEST(MeshFluid, FallingColumnTopAtAveragedHeightsAndNoTopUnderWater) {
    const auto table = mesh_fixture::table();
    Patch patch;
    patch.set(5, 3, 5, Stone);
    patch.set(5, 4, 5, Water);
    patch.set(5, 5, 5, WaterFall);
    const ChunkMesh m = mesh(patch, *table, false);
    const auto v = vertices_of(m, true);
    ASSERT_EQ(v.size(), (4 + 1 + 4) * 12u);  // lower: four walls; upper: top and four walls
    // Lower cell first: its walls reach the full block height, water being above.
    for (size_t f = 0; f < 4; ++f) EXPECT_NEAR(v[f * 12].y, 5.0f, 1e-3) << f;
    const float averaged = (10.0f * 8.0f / 9.0f) / 12.0f - 0.001f;
    for (float h : top_heights(v, 48, 5.0f)) EXPECT_NEAR(h, averaged, 1e-3);
    EXPECT_EQ(v[48].layer, kWaterStill);
    EXPECT_EQ(v[48].shade, 255);
    // Each face is drawn from both sides: the second six vertices reverse the first.
    EXPECT_FLOAT_EQ(v[48 + 7].x, v[48 + 2].x);
    EXPECT_FLOAT_EQ(v[48 + 8].z, v[48 + 1].z);
    for (const ListedQuad& q : quads_of(m)) EXPECT_LT(q.list, 12);  // nothing flat to merge
}

TEST(MeshFluid, CornerBesideWaterUnderWaterIsFull) {
    const auto table = mesh_fixture::table();
    Patch patch;
    patch.fill(4, 3, 4, 7, 3, 7, Stone);
    patch.set(5, 4, 5, Water6);
    patch.set(6, 4, 5, Water);
    patch.set(6, 5, 5, Water);
    const ChunkMesh m = mesh(patch, *table, false);
    const auto v = vertices_of(m, true);
    ASSERT_GE(v.size(), 12u);
    const auto h = top_heights(v, 0, 4.0f);
    EXPECT_NEAR(h[2], 1.0f - 0.001f, 1e-3);
    EXPECT_NEAR(h[3], 1.0f - 0.001f, 1e-3);
    EXPECT_LT(h[0], 0.9f);
}

TEST(MeshFluid, FlowTurnsTheTextureTowardTheLowerCell) {
    const auto table = mesh_fixture::table();
    Patch patch;
    patch.fill(4, 3, 4, 8, 3, 6, Stone);
    patch.fill(4, 4, 4, 8, 4, 6, Stone);
    patch.set(5, 4, 5, Water6);
    patch.set(6, 4, 5, Water4);
    const ChunkMesh m = mesh(patch, *table, false);
    const auto v = vertices_of(m, true);
    ASSERT_GE(v.size(), 12u);
    // Flow along +X: the texture turned by atan2(0, 1) - pi/2.
    EXPECT_EQ(v[0].layer, kWaterFlow);
    const uint8_t expected[4][2] = {{96, 32}, {32, 32}, {32, 96}, {96, 96}};
    const int corner_of_vertex[4] = {0, 1, 2, 5};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(v[size_t(corner_of_vertex[c])].u, expected[c][0]) << c;
        EXPECT_EQ(v[size_t(corner_of_vertex[c])].v, expected[c][1]) << c;
    }
}

TEST(MeshFluid, SideWallsUseTheOverlayAgainstSeeThroughBlocks) {
    const auto table = mesh_fixture::table();
    for (uint16_t fluid : {Water, Lava}) {
        Patch patch;
        patch.fill(4, 3, 4, 6, 5, 6, Stone);
        patch.set(5, 4, 5, fluid);
        patch.set(5, 5, 5, Air);
        patch.set(6, 4, 5, Glass);  // +X
        patch.set(5, 4, 4, Air);    // -Z
        const ChunkMesh m = mesh(patch, *table, false);
        const auto v = vertices_of(m, fluid == Water);
        ASSERT_EQ(v.size(), 3 * 12u) << fluid;  // top, -Z wall, +X wall
        EXPECT_EQ(v[12].layer, fluid == Water ? kWaterFlow : kLavaFlow);
        EXPECT_EQ(v[12].shade, 204);
        EXPECT_EQ(v[24].layer, fluid == Water ? kWaterOverlay : kLavaFlow);
        EXPECT_EQ(v[24].shade, 153);
        EXPECT_NEAR(v[24].x, 5.999f, 1e-3);
        EXPECT_EQ(v[24].tint, fluid == Water ? 5 : 0);
    }
    // Without an overlay texture the flow texture stays.
    auto plain = mesh_fixture::table();
    plain->fluid_layers[2] = 0;
    Patch patch;
    patch.set(5, 4, 5, Water);
    patch.set(6, 4, 5, Glass);
    for (const ChunkModelVertex& vertex : vertices_of(mesh(patch, *plain, false), true))
        EXPECT_NE(vertex.layer, kWaterOverlay);
}

TEST(MeshFluid, OpaqueCubeHoldingWaterDrawsOnlyItsTop) {
    const auto table = mesh_fixture::table();
    Patch patch;
    patch.set(5, 4, 5, WetCube);
    const ChunkMesh m = mesh(patch, *table, false);
    EXPECT_EQ(vertices_of(m, true).size(), 12u);
    for (const ListedQuad& q : quads_of(m)) EXPECT_LT(q.list, 6);  // its six cube faces only
    EXPECT_EQ(quads_of(m).size(), 6u);
}

}  // namespace mesh_fluid_test
}  // namespace
