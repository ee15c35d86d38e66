// The section mesher on hand-placed blocks: which cube faces are drawn between which
// neighbours, how faces merge under flat and smooth light, corner occlusion and light
// at the section's edges, block-model culling, lighting and positions, variant
// families and the colours of states the table does not hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "gamedata/block_state_table.h"
#include "render/mesh_fixture.h"

namespace {
namespace mesh_section_test {

using namespace mesh_fixture;

// The quads of one face direction drawn for cell (x, y, z).
std::vector<ListedQuad> faces_at(const ChunkMesh& m, int x, int y, int z, int face) {
    std::vector<ListedQuad> out;
    for (const ListedQuad& q : quads_of(m))
        if (q.quad.face == face && q.quad.x == (x & 15) && q.quad.y == (y & 15) && q.quad.z == (z & 15)) out.push_back(q);
    return out;
}

TEST(MeshSection, FacesBetweenTwoCells) {
    struct Case {
        const char* name;
        uint16_t a, b;
        bool a_face, b_face;  // a's +X face, b's -X face
        int a_list, b_list;
    };
    const Case cases[] = {
        {"stone beside stone", Stone, Stone, false, false, 1, 0},
        {"glass beside glass", Glass, Glass, false, false, 7, 6},
        {"leaves beside leaves keep their faces", Leaves, Leaves, true, true, 7, 6},
        {"glass beside ice: different states", Glass, Ice, true, true, 7, 6},
        {"stone beside glass", Stone, Glass, true, false, 1, 6},
        {"stone beside air", Stone, Air, true, false, 1, 0},
        {"stone beside a model", Stone, Slab, true, false, 1, 0},
        {"glass beside a state past the table", Glass, 999, false, true, 7, 0},
        {"a state past the table beside air", 999, Air, true, false, 1, 0},
    };
    const auto table = mesh_fixture::table();
    for (const Case& c : cases) {
        Patch patch;
        patch.set(5, 5, 5, c.a);
        patch.set(6, 5, 5, c.b);
        const ChunkMesh m = mesh(patch, *table, false);
        const auto a = faces_at(m, 5, 5, 5, 1), b = faces_at(m, 6, 5, 5, 0);
        EXPECT_EQ(a.size(), c.a_face ? 1u : 0u) << c.name;
        EXPECT_EQ(b.size(), c.b_face ? 1u : 0u) << c.name;
        if (!a.empty()) {
            EXPECT_EQ(a[0].list, c.a_list) << c.name;
        }
        if (!b.empty()) {
            EXPECT_EQ(b[0].list, c.b_list) << c.name;
        }
    }
}

TEST(MeshSection, EvenFloorBecomesOneQuadPerSide) {
    const auto table = mesh_fixture::table();
    Patch patch;
    patch.fill(0, 4, 0, 15, 4, 15, Stone);
    for (bool smooth : {false, true}) {
        const ChunkMesh m = mesh(patch, *table, smooth);
        std::map<int, std::vector<ChunkQuad>> by_list;
        for (const ListedQuad& q : quads_of(m)) by_list[q.list].push_back(q.quad);
        ASSERT_EQ(by_list[3].size(), 1u) << smooth;
        const ChunkQuad top = by_list[3][0];
        EXPECT_EQ(top.width, 16);
        EXPECT_EQ(top.height, 16);
        EXPECT_EQ(top.layer, 13);
        EXPECT_EQ(top.sky, (std::array<uint8_t, 4>{60, 60, 60, 60}));
        EXPECT_EQ(top.occlusion, (std::array<uint8_t, 4>{0, 0, 0, 0}));
        EXPECT_EQ((m.quad_words[m.sections[0].quad_ranges[3].start * 4] >> 12) & 0xFF, 0xFFu);
        // The underside faces air; the four rims face the air of the side columns.
        EXPECT_EQ(by_list[2].size(), 1u);
        for (int face : {0, 1, 4, 5}) {
            ASSERT_EQ(by_list[face].size(), 1u) << face;
            EXPECT_EQ(by_list[face][0].width, 16);
            EXPECT_EQ(by_list[face][0].height, 1);
        }
    }
}

// A floor under a torch: with smooth light only faces whose four corners agree merge,
// and each face keeps the sums of its four cells around the corner.
TEST(MeshSection, TorchLitFloorMergesOnlyEvenRuns) {
    const auto table = mesh_fixture::table();
    Patch patch;
    patch.fill(0, 4, 0, 15, 4, 15, Stone);
    for (int column : {0, 16, -16})
        for (int row : {0, 16, -16}) patch.light_entry(column, 0, row, 0, 0);
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x)
            patch.set_light(x, 5, z, 0, uint8_t(std::max(0, 14 - 2 * std::abs(x - 8) - 2 * std::abs(z - 8))));
    const ChunkMesh m = mesh(patch, *table, true);
    std::array<int, 256> covered{};
    size_t merged = 0, tops = 0;
    for (const ListedQuad& q : quads_of(m)) {
        if (q.list != 3) continue;
        ++tops;
        const ChunkQuad& t = q.quad;
        for (int v = 0; v < t.height; ++v)
            for (int u = 0; u < t.width; ++u) ++covered[size_t((t.z + v) * 16 + t.x + u)];
        if (t.width * t.height > 1) {
            ++merged;
            for (int c = 1; c < 4; ++c) {
                EXPECT_EQ(t.block[c], t.block[0]);
                EXPECT_EQ(t.sky[c], t.sky[0]);
                EXPECT_EQ(t.occlusion[c], t.occlusion[0]);
            }
        }
    }
    EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](int n) { return n == 1; }));
    EXPECT_GT(merged, 0u);
    EXPECT_GT(tops, 100u);
    const auto under = faces_at(m, 8, 4, 8, 3), beside = faces_at(m, 9, 4, 8, 3);
    ASSERT_EQ(under.size(), 1u);
    ASSERT_EQ(beside.size(), 1u);
    EXPECT_EQ(under[0].quad.block, (std::array<uint8_t, 4>{14 + 12 + 12 + 10, 48, 48, 48}));
    EXPECT_EQ(beside[0].quad.block, (std::array<uint8_t, 4>{12 + 14 + 10 + 12, 12 + 10 + 10 + 8, 48, 40}));
    EXPECT_EQ(under[0].quad.width, 1);
    EXPECT_EQ(beside[0].quad.width, 1);
    // Flat light gives each face its front cell's level: equal rings still merge.
    const ChunkMesh flat = mesh(patch, *table, false);
    for (const ListedQuad& q : quads_of(flat)) {
        if (q.list == 3 && q.quad.x == 8 && q.quad.z == 8) {
            EXPECT_EQ(q.quad.block[0], 56);
        }
    }
}

TEST(MeshSection, InnerCornerOccludesThreeAndUsesTheFaceLight) {
    const auto table = mesh_fixture::table();
    Patch patch;
    patch.fill(0, 4, 0, 15, 4, 15, Stone);
    patch.set(4, 5, 5, Stone);
    patch.set(5, 5, 4, Stone);
    patch.light_entry(0, 0, 0, 15, 0);
    patch.set_light(4, 5, 5, 0, 0);
    patch.set_light(5, 5, 4, 0, 0);
    patch.set_light(4, 5, 4, 3, 9);  // the corner cell behind both walls: never read
    const ChunkMesh m = mesh(patch, *table, true);
    const auto top = faces_at(m, 5, 4, 5, 3);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].quad.occlusion, (std::array<uint8_t, 4>{3, 1, 1, 0}));
    EXPECT_EQ(top[0].quad.sky, (std::array<uint8_t, 4>{60, 60, 60, 60}));
    EXPECT_EQ(top[0].quad.block, (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST(MeshSection, EdgeCellsOfTheSectionCountForOcclusionButNotForLight) {
    const auto table = mesh_fixture::table();
    Patch patch(2);
    patch.set(15, 15, 8, Stone);
    patch.set(16, 16, 8, Stone);            // east column, section above: an edge cell
    patch.light_entry(0, 16, 0, 15, 0);     // own column above: full sky
    patch.light_entry(16, 16, 0, 4, 4);     // the east column's light never reaches the edge
    patch.light_entry(16, 0, 0, 4, 4);      // but the face border beside the section holds it
    const ChunkMesh m = mesh(patch, *table, true);
    const auto top = faces_at(m, 15, 15, 8, 3);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].quad.occlusion, (std::array<uint8_t, 4>{0, 1, 0, 1}));
    EXPECT_EQ(top[0].quad.sky, (std::array<uint8_t, 4>{60, 60, 60, 60}));
    // The east face reads the east column's light through the face border; its upper
    // corners take the front cell's light for the edge cells above.
    const auto east = faces_at(m, 15, 15, 8, 1);
    ASSERT_EQ(east.size(), 1u);
    EXPECT_EQ(east[0].quad.sky, (std::array<uint8_t, 4>{16, 16, 16, 16}));
    EXPECT_EQ(east[0].quad.occlusion, (std::array<uint8_t, 4>{0, 0, 1, 1}));
}

TEST(MeshSection, ModelQuadCulledTowardStoneAndLitThroughGlass) {
    const auto table = mesh_fixture::table();
    for (uint16_t below : {Stone, Glass}) {
        Patch patch;
        patch.set(5, 5, 5, Slab);
        patch.set(5, 4, 5, below);
        patch.light_entry(0, 0, 0, 15, 0);
        patch.set_light(5, 4, 5, 7, 3);
        patch.set_light(5, 5, 5, 12, 1);
        const ChunkMesh m = mesh(patch, *table, false);
        const auto v = vertices_of(m, false);
        if (below == Stone) {
            ASSERT_EQ(v.size(), 6u);
            EXPECT_EQ(v[0].layer, 61);
            EXPECT_EQ(v[0].light, 0xC1);
        } else {
            ASSERT_EQ(v.size(), 12u);
            EXPECT_EQ(v[0].layer, 60);
            EXPECT_EQ(v[0].light, 0x73);
            EXPECT_EQ(v[6].light, 0xC1);
            // Corners 0, 1, 2, 0, 2, 3 of the quad, with the corner words unchanged.
            const int order[6] = {0, 1, 2, 0, 2, 3};
            for (int i = 0; i < 6; ++i) {
                const auto& corner = table->models[0][0].corners[size_t(order[i])];
                EXPECT_FLOAT_EQ(v[size_t(i)].x, 5 + corner[0]);
                EXPECT_FLOAT_EQ(v[size_t(i)].z, 5 + corner[2]);
                EXPECT_EQ(v[size_t(i)].u, uint8_t(order[i] * 16));
                EXPECT_EQ(v[size_t(i)].shade, 204);
            }
        }
    }
}

TEST(MeshSection, ModelPositionsClampToTheirRange) {
    auto table = mesh_fixture::table();
    table->models[4] = {quad({{{16, 0, 0}, {-2.5f, 0, 0}, {31.5f, 0, 0}, {29.99f, 0, 0}}}, 9)};
    Patch patch;
    patch.set(0, 0, 0, Torch);
    const ChunkMesh m = mesh(patch, *table, false);
    ASSERT_EQ(m.sections.size(), 1u);
    ASSERT_EQ(m.sections[0].model_a.count, 6u);
    const uint32_t* w = &m.model_words[0];
    const uint32_t expected_x[6] = {34816, 0, 65535, 34816, 65535, 63468};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w[i * 4] & 0xFFFF, expected_x[i]) << i;
    EXPECT_EQ(w[0] >> 16, 2048u);
}

TEST(MeshSection, VariantFamiliesNeverMerge) {
    const auto table = mesh_fixture::table();
    Patch patch;
    patch.fill(0, 4, 0, 7, 4, 15, Grass);
    patch.fill(8, 4, 0, 15, 4, 15, Dirt);
    const ChunkMesh m = mesh(patch, *table, false);
    std::vector<ChunkQuad> tops;
    for (const ListedQuad& q : quads_of(m))
        if (q.list == 3) tops.push_back(q.quad);
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_EQ(tops[0].family, 1);
    EXPECT_EQ(tops[0].width, 8);
    EXPECT_EQ(tops[1].family, 2);
    EXPECT_EQ(tops[1].x, 8);
    EXPECT_EQ(tops[0].layer, tops[1].layer);
}

TEST(MeshSection, StatesPastTheTableArePlainColouredCubes) {
    const BlockStateTable empty = block_table_fallback();
    struct Case {
        uint16_t state;
        uint8_t tint;
    };
    for (const Case c : {Case{1, 23}, Case{2, 22}, Case{3, 14}, Case{0xFFFE, plain_colour_index(0xFFFE)}}) {
        Patch patch;
        patch.set(3, 3, 3, c.state);
        const ChunkMesh m = mesh(patch, empty, false);
        const auto q = quads_of(m);
        ASSERT_EQ(q.size(), 6u);
        for (const ListedQuad& l : q) {
            EXPECT_EQ(l.quad.tint, c.tint) << c.state;
            EXPECT_EQ(l.quad.layer, 0);
            EXPECT_EQ(l.list, l.quad.face);
        }
    }
}

}  // namespace mesh_section_test
}  // namespace
