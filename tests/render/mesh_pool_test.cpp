// The column step and the worker pool: which sections are meshed or skipped, what
// lies below, above and beside a column, the drain dropping stale and unloaded
// results, and the workers' lifetime tied to the world.
#include <gtest/gtest.h>

#include "render/mesh_fixture.h"
#include "render/mesh_pool.h"

namespace {
namespace mesh_pool_test {

using namespace mesh_fixture;

TEST(MeshColumn, AllAirColumnHasNoGeometryAndIsOpenEverywhere) {
    const auto table = mesh_fixture::table();
    Patch patch(24, -4);
    const ChunkMesh m = mesh(patch, *table, true);
    EXPECT_TRUE(m.quad_words.empty());
    EXPECT_TRUE(m.model_words.empty());
    EXPECT_TRUE(m.sections.empty());
    EXPECT_EQ(m.connectivity, std::vector<SectionConnectivity>(24, connectivity_all_joined));
    EXPECT_EQ(m.base_section, -4);
}

TEST(MeshColumn, EnclosedStoneIsSkippedButNotAtTheTop) {
    const auto table = mesh_fixture::table();
    Patch patch(3);
    for (int cx = -1; cx <= 1; ++cx)
        for (int cz = -1; cz <= 1; ++cz)
            for (int s = 0; s < 3; ++s) patch.set_uniform(cx, cz, s, Stone);
    const ChunkMesh m = mesh(patch, *table, false);
    ASSERT_EQ(m.sections.size(), 1u);
    EXPECT_EQ(m.sections[0].section_y, 2);
    const auto quads = quads_of(m);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].list, 3);
    EXPECT_EQ(quads[0].quad.width, 16);
    EXPECT_EQ(quads[0].quad.height, 16);
    EXPECT_EQ(m.connectivity, std::vector<SectionConnectivity>(3, connectivity_closed));
    // A state past the table walls in just the same; air beside does not.
    patch.set_uniform(0, 0, 1, 999);
    EXPECT_EQ(mesh(patch, *table, false).sections.size(), 1u);
    patch.set_uniform(1, 0, 1, Air);
    EXPECT_EQ(mesh(patch, *table, false).sections.size(), 2u);
}

TEST(MeshColumn, BelowTheWorldIsSolidAndAboveTheTopIsAir) {
    const auto table = mesh_fixture::table();
    Patch patch(2, -4);
    patch.set(4, -64, 4, Stone);
    patch.set(4, -33, 4, Glass);
    const ChunkMesh m = mesh(patch, *table, false);
    std::array<int, 18> per_list{};
    for (const ListedQuad& q : quads_of(m)) ++per_list[size_t(q.list)];
    EXPECT_EQ(per_list[2], 0);   // no bottom face on the world's floor
    EXPECT_EQ(per_list[3], 1);
    EXPECT_EQ(per_list[9], 1);   // the glass top at the column's top is drawn
    EXPECT_EQ(per_list[8], 1);
    ASSERT_EQ(m.sections.size(), 2u);
    EXPECT_EQ(m.sections[0].section_y, -4);
    EXPECT_EQ(m.sections[1].section_y, -3);
}

TEST(MeshColumn, ShorterNeighbourColumnIsSolidAndSkyLit) {
    const auto table = mesh_fixture::table();
    Patch patch(2);
    patch.columns[5]->sections.resize(1);  // the east column ends at y 15
    patch.set(15, 19, 5, Stone);
    patch.light_entry(0, 16, 0, 4, 0);
    const ChunkMesh m = mesh(patch, *table, true);
    bool east_face = false;
    const ChunkQuad* top = nullptr;
    const auto quads = quads_of(m);
    for (const ListedQuad& q : quads) {
        east_face |= q.quad.face == 1;
        if (q.quad.face == 3) top = &q.quad;
    }
    EXPECT_FALSE(east_face);
    ASSERT_NE(top, nullptr);
    // Corner 1 (+X -Z): the front cell (4), the solid border cell (15, occluding), the
    // air cell at -Z (4) and the solid border corner (15, occluding).
    EXPECT_EQ(top->sky[1], 4 + 15 + 4 + 15);
    EXPECT_EQ(top->occlusion[1], 2);
    EXPECT_EQ(top->sky[0], 16);
}

TEST(MeshColumn, MissingLightIsFullSkyAndBiomeComesFromTheFirstCell) {
    const auto table = mesh_fixture::table();
    Patch patch(2);
    patch.set(3, 20, 3, Stone);
    patch.columns[4]->biomes.resize(2);
    patch.columns[4]->biomes[1][0] = 7;
    patch.columns[4]->biomes[1][1] = 9;
    const ChunkMesh m = mesh(patch, *table, false);
    ASSERT_EQ(m.sections.size(), 1u);
    EXPECT_EQ(m.sections[0].biome, 7);
    for (const ListedQuad& q : quads_of(m)) EXPECT_EQ(q.quad.sky, (std::array<uint8_t, 4>{60, 60, 60, 60}));
    patch.columns[4]->biomes.resize(1);
    EXPECT_EQ(mesh(patch, *table, false).sections[0].biome, 0);
}

ChunkMesh result(int32_t x, int32_t z, uint64_t generation) {
    ChunkMesh m;
    m.chunk_x = x;
    m.chunk_z = z;
    m.generation = generation;
    return m;
}

TEST(MeshPool, DrainDropsStaleAndUnloadedResultsInOneCall) {
    auto [sender, receiver] = channel_new<ChunkMesh>();
    MeshResults results;
    results.receiver = std::move(receiver);
    auto [jobs, job_receiver] = channel_new<MeshJob>();
    World world = world_new(mesh_fixture::table(), jobs);
    world.mesh_generations[{0, 0}] = 2;
    world.mesh_generations[{1, -1}] = 4;
    sender.send(result(0, 0, 1));   // stale: a newer job was sent
    sender.send(result(0, 0, 2));
    sender.send(result(5, 5, 3));   // unloaded
    sender.send(result(1, -1, 3));  // stale
    sender.send(result(1, -1, 4));
    auto first = mesh_results_drain(world, results);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->generation, 2u);
    auto second = mesh_results_drain(world, results);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->generation, 4u);
    EXPECT_EQ(second->chunk_x, 1);
    EXPECT_FALSE(mesh_results_drain(world, results));
    sender.reset();
    EXPECT_FALSE(mesh_results_drain(world, results));
}

Chunk stone_column(int32_t x, int32_t z) {
    Chunk c;
    c.x = x;
    c.z = z;
    c.sections.resize(2);
    c.sections[0].uniform = Stone;
    return c;
}

TEST(MeshPool, WorkersMeshTheWorldsJobsAndEndWithIt) {
    for (size_t threads : {size_t{0}, size_t{3}}) {
        MeshPool pool = mesh_pool_start(threads, mesh_fixture::table());
        {
            std::lock_guard lock(pool.results.workers->mutex);
            EXPECT_EQ(pool.results.workers->running, std::max<size_t>(threads, 1));
        }
        {
            World world = world_new(mesh_fixture::table(), std::move(pool.jobs));
            for (int x = -1; x <= 1; ++x)
                for (int z = -1; z <= 1; ++z) world_insert_chunk(world, stone_column(x, z));
            // Only the centre has its four neighbours; it was queued once.
            ASSERT_EQ(world.mesh_generations.size(), 1u);
            std::optional<ChunkMesh> m = pool.results.receiver.receive();
            ASSERT_TRUE(m);
            EXPECT_EQ(m->generation, world.mesh_generations.at({0, 0}));
            // Stone below air: the centre's lower section shows its top.
            ASSERT_EQ(m->sections.size(), 1u);
            EXPECT_EQ(m->sections[0].quad_ranges[3].count, 1u);
            // A newer job makes the queued result stale.
            world_queue_chunk_mesh(world, 0, 0);
            m = pool.results.receiver.receive();
            ASSERT_TRUE(m);
            EXPECT_EQ(m->generation, world.mesh_generations.at({0, 0}));
        }
        mesh_workers_wait_ended(pool.results);
        EXPECT_EQ(pool.results.workers->running, 0u);
    }
}

}  // namespace mesh_pool_test
}  // namespace
