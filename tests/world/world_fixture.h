// A small block table and chunk builders for the world tests.
#pragma once

#include <memory>

#include "gamedata/block_list.h"
#include "world/world.h"

namespace world_fixture {

// Builds a World without a server or mesh workers: the State values double as cell contents in
// chunks and as indices into the block table's states. Chunks are made uniform, edited cell by
// cell, then handed to the world. The jobs it queues stay in the paired receiver until drained.
enum State : uint16_t { Air = 0, Stone = 1, Poppy = 2, Water = 3, Chest = 4, OakSign = 5, Dirt = 6 };

inline std::shared_ptr<const BlockStateTable> small_table() {
    auto table = std::make_shared<BlockStateTable>();
    const std::vector<BlockListLine> lines = {
        {Air, "air", {}},          {Stone, "stone", {}},
        {Poppy, "poppy", {}},      {Water, "water", {{"level", "0"}}},
        {Chest, "chest", {{"facing", "north"}}}, {OakSign, "oak_sign", {{"rotation", "0"}}},
        {Dirt, "dirt", {}},
    };
    block_table_apply_lines(*table, lines);
    // These writes index the states by State value, so they come after the lines are applied.
    table->states[Stone].collision_shape = 1;
    table->states[Stone].render_kind = RenderKind::OpaqueCube;
    table->states[Dirt].collision_shape = 1;
    table->states[Dirt].render_kind = RenderKind::OpaqueCube;
    table->states[Poppy].render_kind = RenderKind::Model;
    table->states[Water].render_kind = RenderKind::Water;
    table->states[Chest].collision_shape = 2;
    return table;
}

inline ChunkSection uniform(uint16_t state) { return ChunkSection{SectionKind::Uniform, state, {}, {}}; }

// A chunk of `count` uniform sections of the given state, biome cells 0, no light.
inline Chunk chunk_of(int32_t x, int32_t z, int32_t min_section, size_t count, uint16_t state = Air) {
    Chunk chunk;
    chunk.x = x;
    chunk.z = z;
    chunk.min_section = min_section;
    chunk.sections.assign(count, uniform(state));
    // Biomes run parallel to sections: with min_section -4, entry 23 covers y 304..319.
    chunk.biomes.assign(count, BiomeCells{});
    return chunk;
}

inline void set_cell(Chunk& chunk, int32_t x, int32_t y, int32_t z, uint16_t state) {
    // The shift rounds down for negative y: -64 gives -4, index 0 when min_section is -4. The y
    // must lie within the chunk's sections.
    ChunkSection& section = chunk.sections[static_cast<size_t>((y >> 4) - chunk.min_section)];
    if (section.kind == SectionKind::Uniform) {
        // Filling with the old state first keeps the other cells unchanged.
        section.cells.assign(kSectionCells, section.uniform);
        section.kind = SectionKind::Array;
    }
    section.cells[section_cell_index(x, y, z)] = state;
}

struct TestWorld {
    World world;
    ChannelReceiver<MeshJob> jobs;
};

inline TestWorld test_world() {
    auto [sender, receiver] = channel_new<MeshJob>();
    return TestWorld{world_new(small_table(), std::move(sender)), std::move(receiver)};
}

// Empties the queue, so a later call returns just the jobs queued since.
inline std::vector<MeshJob> drain(ChannelReceiver<MeshJob>& jobs) {
    std::vector<MeshJob> out;
    while (auto job = jobs.poll()) out.push_back(std::move(*job));
    return out;
}

}  // namespace world_fixture
