// The game client's copy of the world it is connected to: the loaded chunk columns
// with their block states, biomes and light, a height table per column, the block
// entities and where the block-entity renderer draws them, and the bookkeeping that
// hands columns to the mesh workers. Only the game thread calls these functions.
//
// Columns are shared with the mesh jobs in flight and copied on write: a job always
// sees the column as it was when the job was made.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "foundation/json.h"
#include "foundation/math.h"
#include "gamedata/block_state_table.h"
#include "net/play_types.h"
#include "base/channel.h"
#include "world/cell_scan.h"
#include "world/chunk.h"
#include "world/chunk_table.h"
#include "world/column_map.h"

struct ChunkPosHash {
    size_t operator()(const ChunkPos& pos) const { return static_cast<size_t>(fx_hash_chunk(pos.x, pos.z)); }
};

// Keyed with a random value per world: block-entity positions come from the server.
struct BlockPositionHash {
    uint64_t key = 0;
    size_t operator()(const BlockPosition& pos) const;
};

using SharedChunk = std::shared_ptr<const Chunk>;

// What one mesh worker gets for one column: the column, its four side neighbours
// (always present) and its four diagonal ones (each when loaded).
struct MeshJob {
    SharedChunk centre;
    SharedChunk west, east, north, south;
    int32_t x = 0;
    int32_t z = 0;
    uint64_t generation = 0;
    SharedChunk north_west, north_east, south_west, south_east;
    bool smooth_light = false;  // the option as it stood when the job was queued
};

using HeightTable = std::array<int32_t, 256>;  // entry (z & 15) * 16 + (x & 15)

template <class V>
using ChunkMap = std::unordered_map<ChunkPos, V, ChunkPosHash>;

struct World {
    World() = default;
    World(const World&) = default;
    World& operator=(const World&) = default;

    ChannelSender<MeshJob> mesh_jobs;
    // The smooth-lighting option, which every job carries to the mesher; a change
    // remeshes the loaded columns.
    bool smooth_light = false;
    // Per state id: drawn by the block-entity renderer. Ids beyond it count as false.
    std::vector<uint8_t> block_entity_states;
    // The same as runs of flagged states (a few dozen for the game's blocks), so that a
    // section without a palette is searched for them a vector of cells at a time.
    std::vector<StateRange> block_entity_ranges;
    // Per possible state id (all 65,536, so that a lookup needs no bounds check): counts
    // as ground for the height map (block_counts_as_ground), asked of every cell as a
    // chunk comes in.
    std::vector<uint8_t> ground_states;
    ChunkTable chunks;
    ColumnMap<uint64_t> mesh_generations;  // the newest job's generation per column
    ColumnMap<HeightTable> heights;
    std::shared_ptr<const BlockStateTable> blocks;
    ColumnMap<std::vector<BlockPosition>> block_entity_positions;
    std::unordered_map<BlockPosition, JsonValue, BlockPositionHash> block_entities;
    // Per column, the positions it holds in block_entities, so that a column going or
    // coming back costs its own entries rather than a walk over the whole world's.
    ColumnMap<std::vector<BlockPosition>> block_entity_keys;
    uint64_t mesh_generation_counter = 0;  // the last generation handed out
    std::optional<DimensionHeight> dimension;

    // The same channel, tables and columns; entries compared as values.
    friend bool operator==(const World&, const World&) = default;

    // Made once, in world.cpp, rather than again in every file that moves or drops one.
    World(World&&) noexcept;
    World& operator=(World&&) noexcept;
    ~World();
};

// An empty world over the block table, sending its mesh jobs on the given channel.
World world_new(std::shared_ptr<const BlockStateTable> blocks, ChannelSender<MeshJob> mesh_jobs);

// The block state; none when the column is not loaded, air outside its sections.
std::optional<uint16_t> world_get_block(const World& world, int32_t x, int32_t y, int32_t z);
// The biome id of the 4x4x4 cell; none when not loaded or outside the biome arrays.
std::optional<uint8_t> world_get_biome(const World& world, int32_t x, int32_t y, int32_t z);
// Sky light << 4 | block light: 0xF0 when not loaded or above the light entries, 0 below
// the sections; a section without sky reads 15, one without block light 0.
uint8_t world_get_light(const World& world, int32_t x, int32_t y, int32_t z);
// The column's height table entry: one above the highest ground block.
std::optional<int32_t> world_get_height(const World& world, int32_t x, int32_t z);

// Takes a decoded chunk, replacing the column at its position; queues it and its side
// neighbours for meshing.
void world_insert_chunk(World& world, Chunk chunk);
void world_remove_chunk(World& world, int32_t chunk_x, int32_t chunk_z);
// Forgets every column; the generation counter, the tables and the dimension stay.
void world_clear(World& world);
// Applies the changes in order and queues every affected column once.
void world_set_blocks(World& world, std::span<const BlockChange> changes);
void world_set_block_entity(World& world, BlockPosition position, JsonValue nbt);
// The block-entity render positions within 64 blocks (squared distance below 4097).
std::vector<BlockPosition> world_block_entities_near(const World& world, int32_t x, int32_t y, int32_t z);
// Sends a job when the column and its four side neighbours are loaded.
void world_queue_chunk_mesh(World& world, int32_t chunk_x, int32_t chunk_z);
void world_remesh_all_chunks(World& world);
// The copy-on-write step: the chunk, held by the world alone, copied first when a job
// still holds it.
Chunk& world_chunk_make_mut(std::shared_ptr<Chunk>& chunk);

// Whether a state counts as ground for the height tables: not air, and solid, water,
// a fluid, or beyond the table.
bool block_counts_as_ground(const BlockStateTable& table, uint16_t state);
