// The world renderer's column bookkeeping on a real driver: arena ranges come back
// after load, change and unload, and a mesh the arenas cannot take is told once and
// leaves every other column as it was.
#include <gtest/gtest.h>

#include "render/world_renderer.h"
#include "support/gl_test_context.h"

namespace {

WorldRendererData small_data() {
    WorldRendererData data;
    data.block_layers.assign(kBlockLayerBytes * 2, 200);
    return data;
}

// A column of `quads` quads and `vertices` model vertices in one section.
ChunkMesh mesh_of(uint32_t quads, uint32_t vertices, uint32_t fill = 1) {
    ChunkMesh mesh;
    mesh.quad_words.assign(size_t{quads} * 4, fill);
    mesh.model_words.assign(size_t{vertices} * 4, fill);
    SectionDrawRanges s;
    s.quad_ranges[3] = {0, quads};
    s.model_a = {0, vertices};
    mesh.sections.push_back(s);
    return mesh;
}

TEST(WorldRenderer, ArenaRangesComeBackAfterLoadChangeAndUnload) {
    ZARN_GL_TEST_CONTEXT(context);
    auto made = world_renderer_new(context.gl, small_data(), [](std::string_view) {});
    ASSERT_TRUE(made.ok()) << made.error().message;
    WorldRenderer& r = *made;
    const uint32_t capacity = r.quad_arena.capacity;

    world_renderer_upload_chunk(r, 0, 0, mesh_of(100, 60));
    world_renderer_upload_chunk(r, 1, 0, mesh_of(50, 0));
    world_renderer_upload_chunk(r, -1, 5, mesh_of(0, 0));  // no geometry: no entry
    EXPECT_EQ(r.chunks.size(), 2u);
    EXPECT_EQ(r.first_upload.size(), 3u);
    EXPECT_EQ(r.resident_faces, 100u + 10 + 50);
    EXPECT_EQ(r.quad_arena.free, (std::vector<ArenaRange>{{150, capacity - 150}}));

    // Re-meshing column 0 with more geometry frees its old range first; the new one
    // does not fit the hole in front of column 1 and goes after it.
    const uint64_t first = r.first_upload.at({0, 0});
    world_renderer_upload_chunk(r, 0, 0, mesh_of(120, 6));
    EXPECT_EQ(r.quad_arena.free, (std::vector<ArenaRange>{{0, 100}, {270, capacity - 270}}));
    EXPECT_EQ(r.chunks.at({0, 0}).quad_offset, 150u);
    EXPECT_EQ(r.first_upload.at({0, 0}), first) << "a re-meshed column does not fade in again";
    EXPECT_EQ(r.resident_faces, 120u + 1 + 50);

    world_renderer_remove_chunk(r, 1, 0);
    world_renderer_remove_chunk(r, 7, 7);  // never uploaded: nothing to free
    EXPECT_EQ(r.quad_arena.free, (std::vector<ArenaRange>{{0, 150}, {270, capacity - 270}}));
    world_renderer_upload_chunk(r, 2, 2, mesh_of(3, 0));
    world_renderer_clear_chunks(r);
    EXPECT_TRUE(r.chunks.empty());
    EXPECT_TRUE(r.first_upload.empty());
    EXPECT_EQ(r.resident_faces, 0u);
    EXPECT_EQ(r.quad_arena.free, (std::vector<ArenaRange>{{0, capacity}}));
    EXPECT_EQ(r.model_arena.free, (std::vector<ArenaRange>{{0, r.model_arena.capacity}}));
    EXPECT_EQ(context.gl.glGetError(), GL_NO_ERROR);
}

TEST(WorldRenderer, AMeshPastTheArenaLimitIsToldOnceAndOtherColumnsStay) {
    ZARN_GL_TEST_CONTEXT(context);
    std::vector<std::string> told;
    auto made = world_renderer_new(context.gl, small_data(), [&told](std::string_view line) { told.emplace_back(line); });
    ASSERT_TRUE(made.ok()) << made.error().message;
    WorldRenderer& r = *made;
    EXPECT_GE(r.quad_arena.max_capacity, kArenaStartCapacity);
    // A small limit stands in for the driver's storage block size.
    r.quad_arena.max_capacity = r.quad_arena.capacity + 1000;
    world_renderer_upload_chunk(r, 0, 0, mesh_of(10, 6, 0xAB));
    const ChunkGpu kept = r.chunks.at({0, 0});

    const ChunkMesh huge = mesh_of(r.quad_arena.capacity + 5000, 0);
    for (int frame = 0; frame < 3; ++frame) world_renderer_upload_chunk(r, 1, 0, huge);
    EXPECT_EQ(told.size(), 1u);
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(told[0].starts_with("chunkvlakken: geometrie past niet")) << told[0];
    EXPECT_EQ(r.chunks.count({1, 0}), 0u) << "the column draws nothing";
    EXPECT_EQ(r.chunks.at({0, 0}).quad_offset, kept.quad_offset);
    EXPECT_EQ(r.quad_arena.capacity, kArenaStartCapacity) << "the old buffer stays";

    // A mesh whose quads fit but whose model vertices do not gives its quads back.
    r.model_arena.max_capacity = r.model_arena.capacity;
    const auto free_before = r.quad_arena.free;
    world_renderer_upload_chunk(r, 2, 0, mesh_of(10, r.model_arena.capacity + 6));
    EXPECT_EQ(r.quad_arena.free, free_before);
    EXPECT_EQ(r.chunks.count({2, 0}), 0u);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[1].starts_with("chunkmodellen: ")) << told[1];

    // Section ranges past the mesh's own words are refused, told once.
    ChunkMesh bad = mesh_of(4, 0);
    bad.sections[0].quad_ranges[5] = {2, 3};
    world_renderer_upload_chunk(r, 3, 0, bad);
    world_renderer_upload_chunk(r, 3, 0, bad);
    EXPECT_EQ(r.chunks.count({3, 0}), 0u);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[2], "chunkmesh met bereiken buiten zijn geometrie overgeslagen");
    EXPECT_EQ(context.gl.glGetError(), GL_NO_ERROR);
}

}  // namespace
