// The merged mesher against a plain one written here: on random columns (random
// neighbours, light, states past the table, smooth light on and off) the merged
// rectangles cover exactly the visible cube faces, each once, with the same key and
// the same corner light; lists stay within 4096 quads, reserved bits stay zero and
// each section's ranges follow each other without gaps.
#include <gtest/gtest.h>

#include <random>

#include "render/mesh_blocks.h"
#include "render/mesh_fixture.h"
#include "render/mesh_reference.h"
#include "render/mesh_terrain.h"

namespace {

using namespace mesh_fixture;
using mesh_reference::Face;

TEST(MeshProperty, MergedFacesEqualOneQuadPerVisibleFace) {
    const auto table = mesh_fixture::table();
    const uint16_t palette[] = {Air, Air, Air, Stone, Stone, Glass, Leaves, Ice, Grass, Dirt, 700, 0xFFFE, Slab};
    std::mt19937 random(12345);
    for (int round = 0; round < 24; ++round) {
        const int sections = 2;
        Patch patch(sections);
        const bool sparse = round % 3 == 0;  // mostly one state: long runs to merge
        for (int y = 0; y < 16 * sections; ++y)
            for (int z = -16; z < 32; ++z)
                for (int x = -16; x < 32; ++x) {
                    if ((x < -1 || x > 16) && (z < -1 || z > 16)) continue;
                    uint16_t s = palette[random() % std::size(palette)];
                    if (sparse) s = random() % 10 == 0 ? s : uint16_t(y < 10 ? Stone : Air);
                    patch.set(x, y, z, s);
                }
        if (round % 2 == 1) {
            for (int column : {-16, 0, 16})
                for (int row : {-16, 0, 16})
                    for (int y : {0, 16})
                        if (random() % 4 != 0) {
                            SectionLight& l = patch.light_entry(column, y, row, 0, 0);
                            for (auto& b : l.sky) b = uint8_t(random() % 3 == 0 ? random() : 0xFF);
                            if (random() % 2) l.block.clear();
                            else
                                for (auto& b : l.block) b = uint8_t(random());
                        }
        }
        for (bool smooth : {false, true}) {
            const ChunkMesh m = mesh(patch, *table, smooth);
            const std::vector<Face> plain = mesh_reference::cube_faces(patch.job(), *table, smooth);
            EXPECT_GT(plain.size(), 100u);
            EXPECT_EQ(mesh_reference::merged_cube_faces(m), plain) << round << " " << smooth;
            uint32_t quads = 0, vertices = 0;
            for (const SectionDrawRanges& s : m.sections) {
                for (int l = 0; l < quad_list_count; ++l) {
                    EXPECT_EQ(s.quad_ranges[size_t(l)].start, quads);
                    EXPECT_LE(s.quad_ranges[size_t(l)].count, 4096u);
                    quads += s.quad_ranges[size_t(l)].count;
                }
                EXPECT_EQ(s.model_a.start, vertices);
                vertices += s.model_a.count;
                EXPECT_EQ(s.model_b.start, vertices);
                vertices += s.model_b.count;
            }
            EXPECT_EQ(quads * 4, m.quad_words.size());
            EXPECT_EQ(vertices * 4, m.model_words.size());
            for (size_t q = 0; q < m.quad_words.size(); q += 4) {
                EXPECT_EQ(m.quad_words[q] >> 25, 0u);
                EXPECT_EQ(m.quad_words[q + 1] >> 28, 0u);
                EXPECT_EQ(m.quad_words[q + 3] >> 24, 0u);
            }
            for (size_t v = 0; v < m.model_words.size(); v += 4) {
                EXPECT_EQ(m.model_words[v + 3] >> 8, 0u);
            }
        }
    }
}

// Seeded terrain (caves, ores, torches, water, trees, slabs, flowers, spread light):
// the cube faces and block-model vertices of the middle column are the plain
// mesher's, with smooth light on and off.
TEST(MeshProperty, TerrainColumnsMatchThePlainMesher) {
    const auto table = mesh_terrain::table();
    const mesh_terrain::World world = mesh_terrain::generate(3, 7);
    const std::vector<MeshJob> jobs = mesh_terrain::jobs(world);
    ASSERT_EQ(jobs.size(), 1u);
    const MeshJob& job = jobs[0];
    auto scratch = mesh_scratch_new();
    for (bool smooth : {false, true}) {
        const ChunkMesh m = mesh_column_with(job, *scratch, *table, smooth);
        const std::vector<Face> plain = mesh_reference::cube_faces(job, *table, smooth);
        EXPECT_GT(plain.size(), 2000u);
        EXPECT_EQ(mesh_reference::merged_cube_faces(m), plain) << smooth;
        const auto models = mesh_reference::model_words(job, *table);
        size_t model_words = 0;
        for (const auto& section : models) model_words += section.size();
        EXPECT_GT(model_words, 0u);
        EXPECT_EQ(mesh_reference::merged_model_words(m, job.centre->sections.size()), models) << smooth;
    }
}

// The whole output for that column (fluids, list order, ranges, connectivity) as it
// was when the plain mesher above agreed with it: work on the mesher's speed must
// leave every word where it was. A deliberate change of the output updates the value.
TEST(MeshProperty, TerrainColumnOutputIsUnchanged) {
    const auto table = mesh_terrain::table();
    const std::vector<MeshJob> jobs = mesh_terrain::jobs(mesh_terrain::generate(3, 7));
    auto scratch = mesh_scratch_new();
    uint64_t digest = 0xcbf29ce484222325ull;
    const auto add = [&](uint64_t word) { digest = (digest ^ word) * 0x100000001b3ull; };
    for (bool smooth : {false, true}) {
        const ChunkMesh m = mesh_column_with(jobs[0], *scratch, *table, smooth);
        for (uint32_t w : m.quad_words) add(w);
        for (uint32_t w : m.model_words) add(w);
        for (const SectionDrawRanges& s : m.sections) {
            for (const DrawRange& r : s.quad_ranges) add(uint64_t{r.start} << 32 | r.count);
            add(uint64_t{s.model_a.start} << 32 | s.model_a.count);
            add(uint64_t{s.model_b.start} << 32 | s.model_b.count);
            add(uint64_t(uint32_t(s.section_y)) << 8 | s.biome);
        }
        for (SectionConnectivity c : m.connectivity) add(c);
        size_t water = 0;
        for (const SectionDrawRanges& s : m.sections) water += s.model_b.count + s.quad_ranges[15].count;
        EXPECT_GT(water, 0u) << "the column holds no water surface";
        add(m.quad_words.size() << 32 | m.model_words.size());
    }
    EXPECT_EQ(digest, 18435350899791427261ull);
}

}  // namespace
