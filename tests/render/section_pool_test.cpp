// Section storage reused from the pool: columns decoded into buffers other columns
// gave back read and mesh exactly like columns decoded into fresh ones, and a column
// that a mesh job (or anyone else) still holds keeps its storage while the world
// unloads it and takes in new columns around the workers meshing.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "render/mesh_column.h"
#include "render/mesh_pool.h"
#include "render/mesh_terrain.h"
#include "world/chunk_body_writer.h"
#include "world/chunk_decode.h"
#include "world/world.h"

namespace {
namespace section_pool_test {

using namespace chunk_writer;

const DimensionHeight kDimension{mesh_terrain::kMinY, mesh_terrain::kHeight};

// The column as a chunk-data body: array sections through a 4- or 8-bit palette where
// their states allow, else (or when asked) direct at 15 bits, without a palette; both
// light kinds for every section.
Bytes body_of(const Chunk& column, bool direct = false) {
    Bytes data;
    for (const ChunkSection& s : column.sections) {
        if (s.kind == SectionKind::Uniform) {
            section(data, uniform_section(s.uniform, 0));
            continue;
        }
        const std::vector<uint32_t> states(s.cells.begin(), s.cells.end());
        const size_t distinct = std::set<uint32_t>(states.begin(), states.end()).size();
        section(data, {states, direct ? 15u : distinct <= 16 ? 4u : distinct <= 256 ? 8u : 15u, {0}, 0});
    }
    LightSpec light;
    light.sky_mask = {((uint64_t{1} << column.light.size()) - 1) << 1};
    light.block_mask = light.sky_mask;
    for (const SectionLight& l : column.light) {
        light.sky.emplace_back(l.sky.begin(), l.sky.end());
        light.block.emplace_back(l.block.begin(), l.block.end());
    }
    return chunk_body(column.x, column.z, data, {}, light);
}

// A pool full of buffers holding states and light levels that appear nowhere else.
void fill_pool_with_garbage() {
    std::vector<SectionCells> cells(600);
    std::vector<LightArray> light(1500);
    for (SectionCells& c : cells) {
        c = pooled_cells();
        std::fill(c.begin(), c.end(), uint16_t{0x3A5C});
    }
    for (LightArray& l : light) {
        l = pooled_light();
        std::fill(l.begin(), l.end(), uint8_t{0x96});
    }
}

struct DecodedWorld {
    World world;
    ChannelReceiver<MeshJob> jobs;
};

// The terrain's torches and flowers, taken here for blocks the block-entity renderer
// draws, so that the columns hold such blocks in every kind of section.
bool drawn_apart(uint16_t state) { return state == mesh_terrain::Torch || state == mesh_terrain::Flower; }

DecodedWorld decode_world(const std::vector<Bytes>& bodies) {
    auto [sender, receiver] = channel_new<MeshJob>();
    DecodedWorld out{world_new(mesh_terrain::table(), sender), std::move(receiver)};
    for (uint16_t state = 0; state < out.world.block_entity_states.size(); ++state)
        out.world.block_entity_states[state] = drawn_apart(state);
    out.world.block_entity_ranges = flag_ranges(out.world.block_entity_states);
    for (const Bytes& body : bodies) world_insert_chunk(out.world, std::move(chunk_decode_packet(body, kDimension)).value());
    return out;
}

// A job for the one column of the 3 x 3 that has all its neighbours, made once its
// diagonal neighbours are in too.
MeshJob last_job(DecodedWorld& decoded) {
    world_queue_chunk_mesh(decoded.world, 1, 1);
    std::optional<MeshJob> last;
    while (auto job = decoded.jobs.poll()) last = std::move(job);
    EXPECT_TRUE(last);
    return last ? std::move(*last) : MeshJob{};
}

void expect_same_mesh(const ChunkMesh& a, const ChunkMesh& b) {
    EXPECT_EQ(a.quad_words, b.quad_words);
    EXPECT_EQ(a.model_words, b.model_words);
    EXPECT_EQ(a.connectivity, b.connectivity);
    ASSERT_EQ(a.sections.size(), b.sections.size());
    for (size_t i = 0; i < a.sections.size(); ++i) {
        EXPECT_EQ(a.sections[i].section_y, b.sections[i].section_y);
        for (size_t list = 0; list < a.sections[i].quad_ranges.size(); ++list) {
            EXPECT_EQ(a.sections[i].quad_ranges[list].start, b.sections[i].quad_ranges[list].start);
            EXPECT_EQ(a.sections[i].quad_ranges[list].count, b.sections[i].quad_ranges[list].count);
        }
    }
}

struct Terrain {
    mesh_terrain::World world = mesh_terrain::generate(3, 7);
    std::vector<std::shared_ptr<Chunk>> columns;
    std::vector<Bytes> bodies;
    std::vector<Bytes> direct_bodies;  // the same without palettes
    Terrain() {
        for (int cz = 0; cz < 3; ++cz)
            for (int cx = 0; cx < 3; ++cx) {
                columns.push_back(mesh_terrain::column(world, cx, cz));
                bodies.push_back(body_of(*columns.back()));
                direct_bodies.push_back(body_of(*columns.back(), true));
            }
    }
};

const Terrain& terrain() {
    static const Terrain t;
    return t;
}

// Every cell of the three columns from the terrain's centre row, as the generator
// made it.
void expect_reads_terrain(const World& world) {
    const mesh_terrain::World& w = terrain().world;
    size_t mismatches = 0;
    for (int y = mesh_terrain::kMinY; y < mesh_terrain::kMinY + mesh_terrain::kHeight; ++y)
        for (int z = 16; z < 32; ++z)
            for (int x = 0; x < w.width; ++x) {
                const size_t i = w.index(x, y, z);
                const std::optional<uint16_t> state = world_get_block(world, x, y, z);
                const uint8_t light = world_get_light(world, x, y, z);
                if (!state || *state != w.states[i] || light != (w.sky[i] << 4 | w.block[i])) ++mismatches;
            }
    EXPECT_EQ(mismatches, 0u);
}

// The block-entity positions and the height table of every column, cell by cell from
// the columns as generated.
void expect_positions_and_heights(const World& world) {
    const auto table = mesh_terrain::table();
    size_t drawn = 0;
    for (const std::shared_ptr<Chunk>& column : terrain().columns) {
        std::vector<BlockPosition> positions;
        HeightTable heights;
        heights.fill(column->min_section * 16);
        for (size_t s = 0; s < column->sections.size(); ++s)
            for (size_t cell = 0; cell < kSectionCells; ++cell) {
                const uint16_t state = section_state(column->sections[s], cell);
                const int32_t x = static_cast<int32_t>(cell & 15), z = static_cast<int32_t>(cell >> 4 & 15);
                const int32_t y = (column->min_section + static_cast<int32_t>(s)) * 16 + static_cast<int32_t>(cell >> 8);
                if (drawn_apart(state)) positions.push_back({column->x * 16 + x, y, column->z * 16 + z});
                if (block_counts_as_ground(*table, state)) heights[static_cast<size_t>(z * 16 + x)] = y + 1;
            }
        drawn += positions.size();
        const ChunkPos pos{column->x, column->z};
        const auto found = world.block_entity_positions.find(pos);
        EXPECT_EQ(found == world.block_entity_positions.end() ? std::vector<BlockPosition>{} : found->second, positions)
            << column->x << " " << column->z;
        EXPECT_EQ(world.heights.at(pos), heights) << column->x << " " << column->z;
    }
    EXPECT_GT(drawn, 0u);  // the terrain has torches and flowers to find
}

TEST(SectionPool, ReusedStorageReadsAndMeshesLikeFreshStorage) {
    const auto table = mesh_terrain::table();
    auto scratch = mesh_scratch_new();
    const ChunkMesh original = mesh_column_with(mesh_terrain::jobs(terrain().world)[0], *scratch, *table, true);

    section_pool_release();
    DecodedWorld fresh = decode_world(terrain().bodies);
    expect_reads_terrain(fresh.world);
    const ChunkMesh fresh_mesh = mesh_column_with(last_job(fresh), *scratch, *table, true);
    expect_same_mesh(fresh_mesh, original);

    fill_pool_with_garbage();
    const SectionPoolCounts before = section_pool_counts();
    ASSERT_GE(before.cells, 600u);
    ASSERT_GE(before.light, 1500u);
    DecodedWorld reused = decode_world(terrain().bodies);
    const SectionPoolCounts after = section_pool_counts();
    EXPECT_LT(after.cells, before.cells);
    EXPECT_LT(after.light, before.light);
    expect_reads_terrain(reused.world);
    EXPECT_EQ(reused.world.heights, fresh.world.heights);
    expect_positions_and_heights(fresh.world);
    expect_positions_and_heights(reused.world);
    expect_same_mesh(mesh_column_with(last_job(reused), *scratch, *table, true), original);
}

// The same columns sent without palettes (15 bits a state), as some servers send every
// section: the world has no palette to ask which states a section holds, and finds the
// block entities and heights from the cells themselves, in fresh and reused storage.
TEST(SectionPool, DirectSectionsReadAndMeshLikeFreshStorage) {
    const auto table = mesh_terrain::table();
    auto scratch = mesh_scratch_new();
    const ChunkMesh original = mesh_column_with(mesh_terrain::jobs(terrain().world)[0], *scratch, *table, true);

    section_pool_release();
    DecodedWorld fresh = decode_world(terrain().direct_bodies);
    for (const auto& [pos, column] : fresh.world.chunks)
        for (const ChunkSection& section : column->sections)
            ASSERT_TRUE(section.kind == SectionKind::Uniform || section.palette.empty());
    expect_reads_terrain(fresh.world);
    expect_positions_and_heights(fresh.world);
    expect_same_mesh(mesh_column_with(last_job(fresh), *scratch, *table, true), original);

    fill_pool_with_garbage();
    DecodedWorld reused = decode_world(terrain().direct_bodies);
    expect_reads_terrain(reused.world);
    expect_positions_and_heights(reused.world);
    expect_same_mesh(mesh_column_with(last_job(reused), *scratch, *table, true), original);
}

// Columns of one state with a stripe of another, so that every section is an array
// and takes a buffer from the pool.
Bytes striped_body(int32_t cx, int32_t cz, uint16_t state) {
    Bytes data;
    std::vector<uint32_t> states(kSectionCells, state);
    for (size_t cell = 0; cell < 16; ++cell) states[cell] = mesh_terrain::Air;
    for (int s = 0; s < mesh_terrain::kHeight / 16; ++s) section(data, {states, 4, {1}, 0});
    LightSpec light;
    light.block_mask = {((uint64_t{1} << (mesh_terrain::kHeight / 16)) - 1) << 1};
    light.block.assign(mesh_terrain::kHeight / 16, Bytes(kLightBytes, 0x77));
    return chunk_body(cx, cz, data, {}, light);
}

// The world unloads every column and takes in others, round after round, while three
// workers mesh the jobs each round makes and drop the columns they held as they finish.
// A column held through it all still reads what it was, and the last meshes of the
// terrain are the ones it always makes. Run under AddressSanitizer, this also finds a
// buffer given back while someone still held it.
TEST(SectionPool, UnloadingWhileWorkersMeshKeepsHeldColumnsWhole) {
    const auto table = mesh_terrain::table();
    auto scratch = mesh_scratch_new();
    // Meshed as the workers mesh, with the light setting of the day.
    const ChunkMesh original = mesh_column(mesh_terrain::jobs(terrain().world)[0], *scratch, *table);
    MeshPool pool = mesh_pool_start(3, table);
    {
        World world = world_new(table, std::move(pool.jobs));
        const auto insert_terrain = [&] {
            for (const Bytes& body : terrain().bodies)
                world_insert_chunk(world, std::move(chunk_decode_packet(body, kDimension)).value());
        };
        insert_terrain();
        const SharedChunk held = world.chunks.at({1, 1});
        for (int round = 0; round < 12; ++round) {
            for (int cz = 0; cz < 3; ++cz)
                for (int cx = 0; cx < 3; ++cx) world_remove_chunk(world, cx, cz);
            for (int cz = 0; cz < 3; ++cz)
                for (int cx = 0; cx < 3; ++cx)
                    world_insert_chunk(
                        world, std::move(chunk_decode_packet(striped_body(cx, cz, mesh_terrain::Stone), kDimension)).value());
            world_clear(world);
        }
        insert_terrain();

        const Chunk& original_centre = *terrain().columns[4];
        ASSERT_EQ(held->sections.size(), original_centre.sections.size());
        for (size_t s = 0; s < held->sections.size(); ++s)
            for (size_t cell = 0; cell < kSectionCells; ++cell)
                ASSERT_EQ(section_state(held->sections[s], cell), section_state(original_centre.sections[s], cell))
                    << s << " " << cell;
        world_queue_chunk_mesh(world, 1, 1);  // with every diagonal neighbour in
        const uint64_t last = world.mesh_generations.at({1, 1});
        std::optional<ChunkMesh> m;
        do m = pool.results.receiver.receive();
        while (m && m->generation != last);
        ASSERT_TRUE(m);
        expect_same_mesh(*m, original);
    }
    mesh_workers_wait_ended(pool.results);
}

}  // namespace section_pool_test
}  // namespace
