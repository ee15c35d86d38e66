#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "world/chunk_body_writer.h"
#include "world/chunk_decode.h"
#include "world/world.h"
#include "world_fixture.h"

namespace {
namespace world_test {

using namespace world_fixture;

std::vector<std::pair<int32_t, int32_t>> job_columns(const std::vector<MeshJob>& jobs) {
    std::vector<std::pair<int32_t, int32_t>> columns;
    for (const MeshJob& job : jobs) columns.emplace_back(job.x, job.z);
    std::sort(columns.begin(), columns.end());
    return columns;
}

// Loads the 3x3 columns around (0, 0), so that the centre can be meshed, and forgets
// the jobs that loading made.
void load_around_origin(TestWorld& t, uint16_t state = Air) {
    for (int32_t x = -1; x <= 1; ++x)
        for (int32_t z = -1; z <= 1; ++z) world_insert_chunk(t.world, chunk_of(x, z, -4, 24, state));
    drain(t.jobs);
}

TEST(World, BlockAndBiomeQueriesAtTheEdgesOfTheColumn) {
    TestWorld t = test_world();
    Chunk chunk = chunk_of(0, 0, -4, 24, Stone);
    set_cell(chunk, 3, -64, 5, Dirt);
    set_cell(chunk, 15, 319, 15, Poppy);
    chunk.biomes[0][biome_cell_index(3, -64, 5)] = 7;
    chunk.biomes[23].fill(9);
    world_insert_chunk(t.world, std::move(chunk));

    EXPECT_EQ(world_get_block(t.world, 16, 0, 0), std::nullopt);  // the next column is not loaded
    EXPECT_EQ(world_get_block(t.world, -1, 0, 0), std::nullopt);
    EXPECT_EQ(world_get_block(t.world, 3, -64, 5), Dirt);
    EXPECT_EQ(world_get_block(t.world, 4, -64, 5), Stone);
    EXPECT_EQ(world_get_block(t.world, 15, 319, 15), Poppy);
    EXPECT_EQ(world_get_block(t.world, 3, -65, 5), Air);  // below the lowest section
    EXPECT_EQ(world_get_block(t.world, 3, 320, 5), Air);  // above the highest
    EXPECT_EQ(world_get_biome(t.world, 0, -61, 7), 7);    // same 4x4x4 cell as (3, -64, 5)
    EXPECT_EQ(world_get_biome(t.world, 4, -64, 5), 0);
    EXPECT_EQ(world_get_biome(t.world, 8, 310, 8), 9);
    EXPECT_EQ(world_get_biome(t.world, 8, 300, 8), 0);
    EXPECT_EQ(world_get_biome(t.world, 3, -65, 5), std::nullopt);
    EXPECT_EQ(world_get_biome(t.world, 3, 320, 5), std::nullopt);
    EXPECT_EQ(world_get_biome(t.world, 16, 0, 0), std::nullopt);
}

TEST(World, LightQueries) {
    TestWorld t = test_world();
    EXPECT_EQ(world_get_light(t.world, 0, 0, 0), 0xF0);  // not loaded

    Chunk chunk = chunk_of(0, 0, -4, 4);
    chunk.light.resize(3);  // one entry short of the sections
    chunk.light[0].sky.assign(kLightBytes, 0);
    chunk.light[0].block.assign(kLightBytes, 0);
    // Cells (2, -64, 0) and (3, -64, 0) share byte 1: even x low half, odd x high half.
    chunk.light[0].sky[1] = 0x9A;
    chunk.light[0].block[1] = 0x3C;
    chunk.light[1].block.assign(kLightBytes, 0x77);  // no sky array: sky 15
    world_insert_chunk(t.world, std::move(chunk));

    EXPECT_EQ(world_get_light(t.world, 2, -64, 0), 0xAC);
    EXPECT_EQ(world_get_light(t.world, 3, -64, 0), 0x93);
    EXPECT_EQ(world_get_light(t.world, 0, -64, 0), 0x00);
    EXPECT_EQ(world_get_light(t.world, 5, -48, 9), 0xF7);
    EXPECT_EQ(world_get_light(t.world, 5, -32, 9), 0xF0);  // entry without arrays
    EXPECT_EQ(world_get_light(t.world, 5, -16, 9), 0xF0);  // above the last light entry
    EXPECT_EQ(world_get_light(t.world, 5, -65, 9), 0x00);  // below the lowest section

    Chunk dark = chunk_of(1, 0, -4, 4);  // no light at all
    world_insert_chunk(t.world, std::move(dark));
    for (int32_t y : {-64, -1, 0, 200}) EXPECT_EQ(world_get_light(t.world, 17, y, 0), 0xF0) << y;
    EXPECT_EQ(world_get_light(t.world, 17, -65, 0), 0x00);
}

TEST(World, HeightTablesFromGroundBlocks) {
    TestWorld t = test_world();
    Chunk chunk = chunk_of(2, -3, -4, 24);
    chunk.sections[0] = uniform(Stone);          // y -64..-49 ground everywhere
    set_cell(chunk, 1, 70, 2, Poppy);            // not ground
    set_cell(chunk, 1, 60, 2, Water);            // ground: water
    set_cell(chunk, 4, 100, 4, Chest);           // ground: has a collision shape
    set_cell(chunk, 5, 319, 5, 40000);           // beyond the table: ground
    world_insert_chunk(t.world, std::move(chunk));
    const int32_t bx = 32, bz = -48;
    EXPECT_EQ(world_get_height(t.world, bx + 0, bz + 0), -48);
    EXPECT_EQ(world_get_height(t.world, bx + 1, bz + 2), 61);
    EXPECT_EQ(world_get_height(t.world, bx + 4, bz + 4), 101);
    EXPECT_EQ(world_get_height(t.world, bx + 5, bz + 5), 320);
    EXPECT_EQ(world_get_height(t.world, bx + 16, bz), std::nullopt);

    world_insert_chunk(t.world, chunk_of(9, 9, -4, 0));  // no sections at all
    EXPECT_EQ(world_get_height(t.world, 9 * 16 + 3, 9 * 16 + 3), -64);
    world_insert_chunk(t.world, chunk_of(8, 8, -4, 24));  // only air
    EXPECT_EQ(world_get_height(t.world, 8 * 16, 8 * 16 + 15), -64);
}

TEST(World, BlockChangesMoveTheHeight) {
    TestWorld t = test_world();
    Chunk chunk = chunk_of(0, 0, -4, 24);
    chunk.sections[4] = uniform(Stone);  // y 0..15
    set_cell(chunk, 0, 40, 0, Dirt);
    world_insert_chunk(t.world, std::move(chunk));
    EXPECT_EQ(world_get_height(t.world, 0, 0), 41);
    EXPECT_EQ(world_get_height(t.world, 1, 0), 16);

    const std::vector<BlockChange> changes = {
        {0, 40, 0, Air},     // breaking the top: down to the stone below
        {1, 50, 0, Dirt},    // placing above: up to y + 1
        {2, 80, 0, Poppy},   // not ground: stays
        {3, 15, 0, Air},     // breaking the top of the stone section
    };
    world_set_blocks(t.world, changes);
    EXPECT_EQ(world_get_height(t.world, 0, 0), 16);
    EXPECT_EQ(world_get_height(t.world, 1, 0), 51);
    EXPECT_EQ(world_get_height(t.world, 2, 0), 16);
    EXPECT_EQ(world_get_height(t.world, 3, 0), 15);
    EXPECT_EQ(world_get_block(t.world, 2, 80, 0), Poppy);

    // Breaking the only ground of a column drops it to the bottom of the chunk.
    Chunk lone = chunk_of(5, 5, -4, 24);
    set_cell(lone, 0, -60, 0, Stone);
    world_insert_chunk(t.world, std::move(lone));
    const std::vector<BlockChange> lone_change = {{80, -60, 80, Air}};
    world_set_blocks(t.world, lone_change);
    EXPECT_EQ(world_get_height(t.world, 80, 80), -64);
}

TEST(World, SectionFormsAndClampedStates) {
    TestWorld t = test_world();
    world_insert_chunk(t.world, chunk_of(0, 0, -4, 24, Stone));
    const std::vector<BlockChange> same = {{1, 1, 1, Stone}};
    world_set_blocks(t.world, same);
    EXPECT_EQ(t.world.chunks.at({0, 0})->sections[4].kind, SectionKind::Uniform);

    const std::vector<BlockChange> changes = {{1, 1, 1, 70000}, {2, 2, 2, -1}, {3, 400, 3, Dirt}, {99, 0, 99, Dirt}};
    world_set_blocks(t.world, changes);
    const ChunkSection& section = t.world.chunks.at({0, 0})->sections[4];
    EXPECT_EQ(section.kind, SectionKind::Array);
    EXPECT_EQ(world_get_block(t.world, 1, 1, 1), 0xfffe);
    EXPECT_EQ(world_get_block(t.world, 2, 2, 2), 0xfffe);
    EXPECT_EQ(world_get_block(t.world, 3, 3, 3), Stone);
    EXPECT_EQ(world_get_block(t.world, 99, 0, 99), std::nullopt);  // skipped: not loaded

    // An array never turns back into a uniform section.
    const std::vector<BlockChange> back = {{1, 1, 1, Stone}, {2, 2, 2, Stone}};
    world_set_blocks(t.world, back);
    EXPECT_EQ(t.world.chunks.at({0, 0})->sections[4].kind, SectionKind::Array);
}

TEST(World, ChunkHeldByAMeshJobStaysUnchanged) {
    TestWorld t = test_world();
    load_around_origin(t, Stone);
    world_queue_chunk_mesh(t.world, 0, 0);
    std::vector<MeshJob> jobs = drain(t.jobs);
    ASSERT_EQ(jobs.size(), 1u);
    const SharedChunk held = jobs[0].centre;
    const Chunk* before = t.world.chunks.at({0, 0}).get();
    ASSERT_EQ(held.get(), before);

    const std::vector<BlockChange> change = {{5, 5, 5, Dirt}};
    world_set_blocks(t.world, change);
    EXPECT_EQ(world_get_block(t.world, 5, 5, 5), Dirt);
    EXPECT_NE(t.world.chunks.at({0, 0}).get(), before);  // the world took a copy
    EXPECT_EQ(section_state(held->sections[4], section_cell_index(5, 5, 5)), Stone);
    EXPECT_EQ(held->sections[4].kind, SectionKind::Uniform);

    // Without a job holding it, the chunk is changed in place.
    jobs.clear();
    drain(t.jobs);
    const Chunk* alone = t.world.chunks.at({0, 0}).get();
    world_set_blocks(t.world, std::vector<BlockChange>{{6, 5, 5, Dirt}});
    EXPECT_EQ(t.world.chunks.at({0, 0}).get(), alone);
}

TEST(World, MeshJobsNeedFourSideNeighbours) {
    TestWorld t = test_world();
    // The centre and its diagonals, no side neighbours: nothing can be meshed.
    for (auto [x, z] : {std::pair{0, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}}) world_insert_chunk(t.world, chunk_of(x, z, -4, 1));
    world_insert_chunk(t.world, chunk_of(-1, 0, -4, 1));
    world_insert_chunk(t.world, chunk_of(1, 0, -4, 1));
    world_insert_chunk(t.world, chunk_of(0, -1, -4, 1));
    EXPECT_TRUE(drain(t.jobs).empty());
    EXPECT_FALSE(t.world.mesh_generations.contains({0, 0}));
    const uint64_t counter = t.world.mesh_generation_counter;

    world_insert_chunk(t.world, chunk_of(0, 1, -4, 1));  // the last side neighbour queues the centre
    std::vector<MeshJob> jobs = drain(t.jobs);
    ASSERT_EQ(jobs.size(), 1u);
    const MeshJob& job = jobs[0];
    EXPECT_EQ(job.x, 0);
    EXPECT_EQ(job.z, 0);
    EXPECT_EQ(job.generation, counter + 1);
    EXPECT_EQ(t.world.mesh_generations.at({0, 0}), job.generation);
    EXPECT_EQ(job.west->x, -1);
    EXPECT_EQ(job.east->x, 1);
    EXPECT_EQ(job.north->z, -1);
    EXPECT_EQ(job.south->z, 1);
    EXPECT_TRUE(job.north_west && job.north_east && job.south_west && job.south_east);
    EXPECT_EQ(job.north_west->x, -1);
    EXPECT_EQ(job.north_west->z, -1);
    EXPECT_EQ(job.south_east->x, 1);
    EXPECT_EQ(job.south_east->z, 1);

    const uint64_t first_generation = job.generation;
    world_remove_chunk(t.world, 1, 1);
    world_queue_chunk_mesh(t.world, 0, 0);  // a missing diagonal still meshes
    std::vector<MeshJob> again = drain(t.jobs);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_FALSE(again[0].south_east);
    EXPECT_GT(again[0].generation, first_generation);
}

TEST(World, BlockChangesQueueEdgeNeighboursOncePerBatch) {
    TestWorld t = test_world();
    for (int32_t x = -2; x <= 2; ++x)
        for (int32_t z = -2; z <= 2; ++z) world_insert_chunk(t.world, chunk_of(x, z, -4, 24));
    drain(t.jobs);
    using Columns = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        std::vector<BlockChange> changes;
        Columns columns;
    };
    const Case cases[] = {
        {{{0, 0, 0, Stone}}, {{-1, -1}, {-1, 0}, {0, -1}, {0, 0}}},
        {{{7, 0, 7, Stone}}, {{0, 0}}},
        {{{15, 0, 7, Stone}}, {{0, 0}, {1, 0}}},
        {{{7, 0, 15, Stone}, {15, 0, 15, Stone}}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {{{3, 0, 3, Stone}, {4, 9, 4, Dirt}}, {{0, 0}}},  // two changes, one job
        {{{3, 999, 3, Stone}}, {}},                       // outside the sections: skipped
    };
    for (const Case& c : cases) {
        world_set_blocks(t.world, c.changes);
        EXPECT_EQ(job_columns(drain(t.jobs)), c.columns);
    }
}

TEST(World, InsertReplacesBlockEntitiesAndRenderPositions) {
    TestWorld t = test_world();
    Chunk first = chunk_of(0, 0, -4, 24);
    set_cell(first, 1, 64, 1, Chest);
    set_cell(first, 2, 64, 2, OakSign);
    first.block_entities.push_back({JsonValue("eerste"), 1, 64, 1, 1});
    first.block_entities.push_back({JsonValue("bord"), 2, 64, 2, 7});
    world_insert_chunk(t.world, std::move(first));
    world_set_block_entity(t.world, {16, 0, 0}, JsonValue("buren"));  // another column
    EXPECT_EQ(t.world.block_entities.size(), 3u);
    EXPECT_EQ(t.world.block_entity_positions.at({0, 0}), (std::vector<BlockPosition>{{1, 64, 1}, {2, 64, 2}}));
    EXPECT_TRUE(t.world.chunks.at({0, 0})->block_entities.empty());

    Chunk second = chunk_of(0, 0, -4, 24);
    set_cell(second, 1, 64, 1, Chest);
    second.block_entities.push_back({JsonValue("tweede"), 1, 64, 1, 1});
    world_insert_chunk(t.world, std::move(second));
    EXPECT_EQ(t.world.block_entities.size(), 2u);
    EXPECT_EQ(t.world.block_entities.at({1, 64, 1}), JsonValue("tweede"));
    EXPECT_FALSE(t.world.block_entities.contains({2, 64, 2}));
    EXPECT_TRUE(t.world.block_entities.contains({16, 0, 0}));
    EXPECT_EQ(t.world.block_entity_positions.at({0, 0}), (std::vector<BlockPosition>{{1, 64, 1}}));

    // Breaking the chest drops its render position and its data.
    world_set_blocks(t.world, std::vector<BlockChange>{{1, 64, 1, Air}});
    EXPECT_FALSE(t.world.block_entities.contains({1, 64, 1}));
    EXPECT_FALSE(t.world.block_entity_positions.contains({0, 0}));
    // Placing a sign adds a position, not data.
    world_set_blocks(t.world, std::vector<BlockChange>{{4, 70, 4, OakSign}});
    EXPECT_EQ(t.world.block_entity_positions.at({0, 0}), (std::vector<BlockPosition>{{4, 70, 4}}));

    // Data set again where the chest was, twice, belongs to the column all the same.
    world_set_block_entity(t.world, {1, 64, 1}, JsonValue("opnieuw"));
    world_set_block_entity(t.world, {1, 64, 1}, JsonValue("nogmaals"));

    world_insert_chunk(t.world, chunk_of(0, 0, -4, 24));  // without any flagged block
    EXPECT_FALSE(t.world.block_entity_positions.contains({0, 0}));
    EXPECT_FALSE(t.world.block_entities.contains({1, 64, 1}));
    EXPECT_TRUE(t.world.block_entities.contains({16, 0, 0}));

    Chunk chests = chunk_of(3, 3, 0, 1, Chest);  // a uniform flagged section: every cell
    world_insert_chunk(t.world, std::move(chests));
    const auto& positions = t.world.block_entity_positions.at({3, 3});
    ASSERT_EQ(positions.size(), kSectionCells);
    EXPECT_EQ(positions[1], (BlockPosition{49, 0, 48}));
    EXPECT_EQ(positions[16], (BlockPosition{48, 0, 49}));
    EXPECT_EQ(positions[256], (BlockPosition{48, 1, 48}));
}

// Sections decoded through a palette are passed over when the palette lists no
// block-entity state; the positions found are those of the walk over every cell.
TEST(World, PaletteSkipFindsWhatTheWalkOverEveryCellFinds) {
    using namespace chunk_writer;
    const std::vector<uint32_t> biomes(kBiomeCells, 0);
    auto cells = [](auto state_of) {
        std::vector<uint32_t> states(kSectionCells);
        for (size_t i = 0; i < kSectionCells; ++i) states[i] = state_of(i);
        return states;
    };
    Bytes data;
    // Stone and dirt only; chests in a 4-bit palette; signs in a direct (15-bit) one;
    // a uniform chest section; poppies, water; then air.
    section(data, {cells([](size_t i) { return i % 3 ? Stone : Dirt; }), 4, biomes, 2});
    section(data, {cells([](size_t i) { return i % 997 == 5 ? Chest : i % 2 ? Stone : Poppy; }), 4, biomes, 2});
    section(data, {cells([](size_t i) { return i % 1500 == 7 ? OakSign : Dirt; }), 15, biomes, 2});
    section(data, {{Chest}, 0, {0}, 0});
    // Above it poppies (no ground), then water in a layer of some columns.
    section(data, {cells([](size_t i) { return i % 5 ? Air : Poppy; }), 4, biomes, 2});
    section(data, {cells([](size_t i) { return (i >> 8) == 2 && i % 7 == 0 ? Water : Air; }), 4, biomes, 2});
    for (int s = 6; s < 24; ++s) section(data, {{Air}, 0, {0}, 0});
    Result<Chunk> decoded = chunk_decode_packet(chunk_body(0, 0, data), DimensionHeight{-64, 384});
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    EXPECT_EQ(decoded->sections[0].palette.size(), 2u);
    EXPECT_TRUE(decoded->sections[2].palette.empty());  // direct: not known

    Chunk walked = *decoded;
    for (ChunkSection& s : walked.sections) s.palette.clear();
    TestWorld with_palette = test_world(), without = test_world();
    world_insert_chunk(with_palette.world, std::move(decoded).value());
    world_insert_chunk(without.world, std::move(walked));
    const std::vector<BlockPosition>& found = with_palette.world.block_entity_positions.at({0, 0});
    EXPECT_EQ(found, without.world.block_entity_positions.at({0, 0}));
    // Both are the flagged cells, asked one by one in index order.
    std::vector<BlockPosition> flagged_cells;
    const std::vector<uint8_t>& flags = with_palette.world.block_entity_states;
    for (int32_t y = -64; y < 320; ++y)
        for (int32_t z = 0; z < 16; ++z)
            for (int32_t x = 0; x < 16; ++x) {
                const uint16_t state = *world_get_block(with_palette.world, x, y, z);
                if (state < flags.size() && flags[state]) flagged_cells.push_back({x, y, z});
            }
    EXPECT_EQ(found, flagged_cells);
    // The height map skips sections the same way: each column's height is one above its
    // highest ground block, read here block by block.
    for (int32_t x = 0; x < 16; ++x)
        for (int32_t z = 0; z < 16; ++z) {
            int32_t want = -64;
            for (int32_t y = 319; y >= -64 && want == -64; --y)
                if (block_counts_as_ground(*with_palette.world.blocks, *world_get_block(with_palette.world, x, y, z)))
                    want = y + 1;
            ASSERT_EQ(with_palette.world.heights.at({0, 0})[static_cast<size_t>(z * 16 + x)], want) << x << " " << z;
            ASSERT_EQ(without.world.heights.at({0, 0})[static_cast<size_t>(z * 16 + x)], want) << x << " " << z;
        }
    // 5 chests (i = 5, 1002, 1999, 2996, 3993), 3 signs (7, 1507, 3007) and a whole section.
    ASSERT_EQ(found.size(), 5u + 3u + kSectionCells);
    EXPECT_EQ(found[0], (BlockPosition{5, -48, 0}));
    EXPECT_EQ(found[5], (BlockPosition{7, -32, 0}));

    EXPECT_EQ(with_palette.world.heights.at({0, 0})[6], 19);  // the water at y 18
    EXPECT_EQ(with_palette.world.heights.at({0, 0})[0], 0);   // the chests' top

    // A chest placed where the palette had none: the palette no longer speaks for the
    // section, so the column taken in again still finds it.
    world_set_blocks(with_palette.world, std::vector<BlockChange>{{1, -64, 1, Chest}});
    std::shared_ptr<const Chunk> changed = with_palette.world.chunks.at({0, 0});
    EXPECT_TRUE(changed->sections[0].palette.empty());
    TestWorld again = test_world();
    world_insert_chunk(again.world, Chunk(*changed));
    EXPECT_EQ(again.world.block_entity_positions.at({0, 0}).front(), (BlockPosition{1, -64, 1}));
}

TEST(World, BlockEntitiesNearIncludeExactly64Blocks) {
    TestWorld t = test_world();
    for (int32_t x = 0; x <= 5; ++x) world_insert_chunk(t.world, chunk_of(x, 0, 0, 16));
    // From (0, 64, 0): (64, 64, 0) is 4096 away, (64, 65, 0) is 4097, (0, 64, 0) 0.
    world_set_blocks(t.world, std::vector<BlockChange>{{0, 64, 0, Chest}, {64, 64, 0, Chest}, {64, 65, 0, Chest}, {80, 64, 0, Chest}});
    EXPECT_EQ(world_block_entities_near(t.world, 0, 64, 0), (std::vector<BlockPosition>{{0, 64, 0}, {64, 64, 0}}));
    // Far above the world: no wrap-around of the squared distance brings them back.
    EXPECT_TRUE(world_block_entities_near(t.world, 0, 2000000000, 0).empty());
}

TEST(World, RemoveAndClear) {
    TestWorld t = test_world();
    load_around_origin(t);
    world_queue_chunk_mesh(t.world, 0, 0);
    drain(t.jobs);
    world_set_blocks(t.world, std::vector<BlockChange>{{1, 1, 1, Chest}});
    world_set_block_entity(t.world, {1, 1, 1}, JsonValue(1));
    world_set_block_entity(t.world, {17, 1, 1}, JsonValue(2));
    drain(t.jobs);

    world_remove_chunk(t.world, 0, 0);
    EXPECT_TRUE(drain(t.jobs).empty());  // no neighbour is queued
    EXPECT_EQ(world_get_block(t.world, 1, 1, 1), std::nullopt);
    EXPECT_EQ(world_get_height(t.world, 1, 1), std::nullopt);
    EXPECT_FALSE(t.world.mesh_generations.contains({0, 0}));
    EXPECT_FALSE(t.world.block_entity_positions.contains({0, 0}));
    EXPECT_FALSE(t.world.block_entities.contains({1, 1, 1}));
    EXPECT_TRUE(t.world.block_entities.contains({17, 1, 1}));
    world_remove_chunk(t.world, 40, 40);  // not loaded: nothing changes
    EXPECT_EQ(t.world.chunks.size(), 8u);

    t.world.dimension = DimensionHeight{-64, 384};
    const uint64_t counter = t.world.mesh_generation_counter;
    world_clear(t.world);
    EXPECT_TRUE(t.world.chunks.empty());
    EXPECT_TRUE(t.world.heights.empty());
    EXPECT_TRUE(t.world.mesh_generations.empty());
    EXPECT_TRUE(t.world.block_entities.empty());
    EXPECT_EQ(t.world.mesh_generation_counter, counter);
    EXPECT_EQ(t.world.dimension, (DimensionHeight{-64, 384}));
    EXPECT_FALSE(t.world.block_entity_states.empty());
}

TEST(World, RemeshAllQueuesEveryMeshableColumn) {
    TestWorld t = test_world();
    load_around_origin(t);
    world_remesh_all_chunks(t.world);
    EXPECT_EQ(job_columns(drain(t.jobs)), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
    t.jobs.close();  // the workers are gone: jobs are dropped silently
    world_remesh_all_chunks(t.world);
    EXPECT_TRUE(t.world.mesh_generations.contains({0, 0}));
}

TEST(World, BlockEntityFlagsPerState) {
    TestWorld t = test_world();
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 1, 1, 0};
    EXPECT_EQ(t.world.block_entity_states, expected);

    auto [sender, receiver] = channel_new<MeshJob>();
    const World empty = world_new(std::make_shared<BlockStateTable>(block_table_fallback()), sender);
    EXPECT_EQ(empty.block_entity_states, std::vector<uint8_t>{0});
}

TEST(World, ChunkCoordinatesAtTheEndsOfTheRange) {
    TestWorld t = test_world();
    // Columns no block coordinate reaches still load, queue and unload without
    // overflowing (the sanitizer build checks the arithmetic).
    const int32_t big = 0x7fffffff;
    world_insert_chunk(t.world, chunk_of(big, big, 0, 1, Chest));
    world_insert_chunk(t.world, chunk_of(-big - 1, big, 0, 1));
    world_insert_chunk(t.world, chunk_of(big - 1, big, 0, 1));
    world_remesh_all_chunks(t.world);
    EXPECT_EQ(t.world.chunks.size(), 3u);
    EXPECT_EQ(t.world.block_entity_positions.at({big, big}).size(), kSectionCells);
    world_remove_chunk(t.world, big, big);
    EXPECT_EQ(t.world.chunks.size(), 2u);
}

}  // namespace world_test
}  // namespace

namespace {
namespace world_test {

// The column table against a standard map, through growth and the shifts of deletion.
TEST(ChunkTable, AgreesWithAStandardMap) {
    ChunkTable table;
    std::map<std::pair<int32_t, int32_t>, int32_t> reference;
    uint32_t r = 7;
    for (int step = 0; step < 20000; ++step) {
        r = r * 1664525 + 1013904223;
        const ChunkPos pos{static_cast<int32_t>(r >> 8) % 40 - 20, static_cast<int32_t>(r >> 20) % 40 - 20};
        if ((r & 3) == 0) {
            EXPECT_EQ(table.erase(pos), reference.erase({pos.x, pos.z}) == 1);
        } else {
            auto chunk = std::make_shared<Chunk>();
            chunk->x = step;
            table.insert_or_assign(pos, chunk);
            reference[{pos.x, pos.z}] = step;
        }
        if (step % 1000 == 0) {
            ASSERT_EQ(table.size(), reference.size());
            for (const auto& [key, value] : reference) ASSERT_EQ(table.at({key.first, key.second})->x, value);
            size_t visited = 0;
            for (const ChunkTable::Slot& slot : table) visited += reference.contains({slot.first.x, slot.first.z});
            ASSERT_EQ(visited, reference.size());
        }
    }
    EXPECT_FALSE(table.contains({99, 99}));
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_FALSE(table.contains({0, 0}));
    table.insert_or_assign({0, 0}, std::make_shared<Chunk>());
    EXPECT_EQ(table.size(), 1u);
}

// The per-column value map the same way, its values moved about as others are erased;
// two maps filled in different orders compare equal.
TEST(ColumnMap, AgreesWithAStandardMap) {
    ColumnMap<std::vector<int32_t>> map;
    std::map<std::pair<int32_t, int32_t>, int32_t> reference;
    uint32_t r = 11;
    for (int step = 0; step < 20000; ++step) {
        r = r * 1664525 + 1013904223;
        const ChunkPos pos{static_cast<int32_t>(r >> 8) % 40 - 20, static_cast<int32_t>(r >> 20) % 40 - 20};
        if ((r & 3) == 0) {
            const auto* found = map.find(pos);
            EXPECT_EQ(found != map.end(), reference.contains({pos.x, pos.z}));
            if ((r & 4) && found != map.end())
                map.erase(found);
            else
                map.erase(pos);
            reference.erase({pos.x, pos.z});
        } else if (r & 4) {
            map.insert_or_assign(pos, std::vector<int32_t>{step});
            reference[{pos.x, pos.z}] = step;
        } else {
            map[pos] = {step};
            reference[{pos.x, pos.z}] = step;
        }
        if (step % 1000 == 0) {
            ASSERT_EQ(map.size(), reference.size());
            for (const auto& [key, value] : reference)
                ASSERT_EQ(map.at({key.first, key.second}), std::vector<int32_t>{value});
            size_t visited = 0;
            for (const auto& entry : map)
                visited += reference.at({entry.first.x, entry.first.z}) == entry.second.front();
            ASSERT_EQ(visited, reference.size());
        }
    }
    ColumnMap<std::vector<int32_t>> backwards;
    std::vector<std::pair<ChunkPos, std::vector<int32_t>>> entries;
    for (const auto& entry : map) entries.emplace_back(entry.first, entry.second);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) backwards.insert_or_assign(it->first, it->second);
    EXPECT_TRUE(backwards == map);
    backwards.at(entries.front().first).push_back(0);
    EXPECT_FALSE(backwards == map);
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(map.contains({0, 0}));
    map[{0, 0}].push_back(1);
    EXPECT_EQ(map.size(), 1u);
}

}  // namespace world_test
}  // namespace
