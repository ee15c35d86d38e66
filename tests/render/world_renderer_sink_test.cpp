// The world renderer behind the game loop's mesh interface, without a driver: meshes,
// replacements, unloads and a new world reach the arenas and the column table, and the
// renderer's inputs are taken whole from the block table.
#include <gtest/gtest.h>

#include "fake_gl_buffers.h"
#include "render/world_renderer_data.h"
#include "render/world_renderer_sink.h"

namespace {

ChunkMesh column_mesh(int32_t x, int32_t z, uint32_t quads, uint32_t vertices) {
    ChunkMesh mesh;
    mesh.chunk_x = x;
    mesh.chunk_z = z;
    mesh.quad_words.assign(size_t{quads} * 4, 7);
    mesh.model_words.assign(size_t{vertices} * 4, 9);
    SectionDrawRanges section;
    section.quad_ranges[3] = {0, quads};
    section.model_a = {0, vertices};
    mesh.sections.push_back(section);
    return mesh;
}

struct SinkFixture : ::testing::Test {
    FakeGlBuffers fake;
    std::vector<std::string> told;
    std::shared_ptr<WorldRendererSink> sink;

    void SetUp() override {
        WorldRenderer r;
        r.gl = fake_gl_functions(fake);
        r.log = [this](std::string_view line) { told.emplace_back(line); };
        // Room enough that no upload here grows an arena (growth rebinds vertex arrays).
        r.quad_arena = std::move(gpu_arena_new(r.gl, 1000, 1000)).value();
        r.model_arena = std::move(gpu_arena_new(r.gl, 600, 600)).value();
        sink = std::make_shared<WorldRendererSink>(std::move(r));
    }
    WorldRenderer& r() { return sink->renderer; }
};

TEST_F(SinkFixture, MeshesReplacementsUnloadsAndANewWorldReachTheArenas) {
    ChunkMeshSink& s = *sink;
    s.upload_chunk(0, 0, column_mesh(0, 0, 100, 60));
    s.upload_chunk(1, 0, column_mesh(1, 0, 50, 0));
    ASSERT_EQ(r().chunks.size(), 2u);
    EXPECT_EQ(r().resident_faces, 100u + 10u + 50u);
    EXPECT_EQ(r().quad_arena.free, (std::vector<ArenaRange>{{150, 850}}));

    // A new mesh of a loaded column takes the place of the old one: its ranges come back.
    s.upload_chunk(0, 0, column_mesh(0, 0, 20, 6));
    EXPECT_EQ(r().chunks.size(), 2u);
    EXPECT_EQ(r().resident_faces, 20u + 1u + 50u);
    EXPECT_EQ(r().chunks.at({0, 0}).quad_count, 20u);
    EXPECT_EQ(r().quad_arena.free, (std::vector<ArenaRange>{{20, 80}, {150, 850}}));

    s.remove_chunk(1, 0);
    s.remove_chunk(5, 5);  // never loaded: nothing happens
    EXPECT_EQ(r().chunks.size(), 1u);
    EXPECT_EQ(r().quad_arena.free, (std::vector<ArenaRange>{{20, 980}}));

    s.upload_chunk(2, 2, column_mesh(2, 2, 10, 0));
    s.clear_chunks();
    EXPECT_TRUE(r().chunks.empty());
    EXPECT_EQ(r().resident_faces, 0u);
    EXPECT_EQ(r().quad_arena.free, (std::vector<ArenaRange>{{0, 1000}}));
    EXPECT_EQ(r().model_arena.free, (std::vector<ArenaRange>{{0, 600}}));
    EXPECT_TRUE(told.empty());
}

TEST_F(SinkFixture, SkyLevelsOfANewWorldSetTheVoidAndTheHorizon) {
    ChunkMeshSink& s = *sink;
    s.set_sky_levels(-64.0, 63.0, 32.0f);
    EXPECT_EQ(r().world_bottom, -64.0);
    EXPECT_EQ(r().horizon_height, 63.0);
    EXPECT_EQ(r().void_onset, 32.0f);
    // The void darkening divides by this distance: zero or less keeps it finite.
    s.set_sky_levels(0.0, 0.0, 0.0f);
    EXPECT_EQ(r().void_onset, 1.0f);
}

TEST(WorldRendererData, TakesTheBlockTablesLayersTintsAndRotationSets) {
    const BlockStateTable fallback = block_table_fallback();
    const WorldRendererData plain = world_renderer_data_from_blocks(fallback);
    ASSERT_EQ(plain.block_layers.size(), kBlockLayerBytes);  // the white layer the plain colours tint
    EXPECT_EQ(plain.block_layers, std::vector<uint8_t>(kBlockLayerBytes, 255));
    EXPECT_TRUE(plain.tints.colours == fallback.tint_colours.colours);
    EXPECT_TRUE(plain.variant_families.empty());

    BlockStateTable table = fallback;
    TextureLayer second{};
    second[0] = 17;
    second[kTextureLayerBytes - 1] = 42;
    table.texture_layers.push_back(second);
    table.rotation_sets = {{{0, 1, 2, 3, 4, 5}}, {{1, 1, 1, 1, 1, 1}, {4, 4, 4, 4, 4, 4}}};
    const WorldRendererData data = world_renderer_data_from_blocks(table);
    ASSERT_EQ(data.block_layers.size(), 2 * kBlockLayerBytes);
    EXPECT_EQ(data.block_layers[kBlockLayerBytes], 17);
    EXPECT_EQ(data.block_layers.back(), 42);
    EXPECT_EQ(data.variant_families, table.rotation_sets);

    // A table without its base entries still gives the renderer a layer to sample.
    EXPECT_EQ(world_renderer_data_from_blocks(BlockStateTable{}).block_layers.size(), kBlockLayerBytes);
}

}  // namespace
