// A small block table and chunks for the minimap: grass (grass tint), sand, stone,
// water and oak leaves (foliage tint), each with a flat-coloured texture, and chunks
// of 24 sections from y -64 built column by column.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "addons/minimap_tiles.h"
#include "base/channel.h"
#include "world/world.h"

namespace minimap_fixture {

enum State : uint16_t { Air = 0, Grass = 1, Sand = 2, Stone = 3, Water = 4, Leaves = 5, StateCount = 6 };

inline constexpr uint32_t kGrassTexture = 120 | 130 << 8 | 140 << 16;  // grey: the tint makes it green
inline constexpr uint32_t kSandTexture = 220 | 200 << 8 | 150 << 16;
inline constexpr uint32_t kStoneTexture = 110 | 110 << 8 | 110 << 16;
inline constexpr uint32_t kWaterTexture = 60 | 90 << 8 | 200 << 16;
inline constexpr uint32_t kLeavesTexture = 90 | 160 << 8 | 70 << 16;

inline TextureLayer flat_layer(uint32_t rgb, size_t opaque_pixels = 1024) {
    TextureLayer layer{};
    for (size_t p = 0; p < 1024; ++p) {
        layer[p * 4] = static_cast<uint8_t>(rgb);
        layer[p * 4 + 1] = static_cast<uint8_t>(rgb >> 8);
        layer[p * 4 + 2] = static_cast<uint8_t>(rgb >> 16);
        layer[p * 4 + 3] = p < opaque_pixels ? 255 : 0;
    }
    return layer;
}

inline std::shared_ptr<BlockStateTable> block_table() {
    auto table = std::make_shared<BlockStateTable>();
    table->texture_layers = {flat_layer(0xFFFFFF), flat_layer(kGrassTexture), flat_layer(kSandTexture),
                             flat_layer(kStoneTexture), flat_layer(kWaterTexture), flat_layer(kLeavesTexture)};
    table->fluid_layers[0] = 4;
    table->states.resize(StateCount);
    table->state_fluid.resize(StateCount);
    table->state_particle.resize(StateCount);
    auto cube = [&](State s, uint16_t layer, uint8_t tint) {
        table->states[s].render_kind = RenderKind::OpaqueCube;
        table->states[s].face_layers.fill(layer);
        table->states[s].face_tints.fill(tint);
        table->states[s].collision_shape = 1;
    };
    cube(Grass, 1, 1);
    cube(Sand, 2, 0);
    cube(Stone, 3, 0);
    cube(Leaves, 5, 2);
    table->states[Water].render_kind = RenderKind::Water;
    table->state_fluid[Water] = kFluidWater;
    return table;
}

inline Chunk empty_chunk(int32_t x, int32_t z) {
    Chunk chunk;
    chunk.x = x;
    chunk.z = z;
    chunk.min_section = -4;
    chunk.sections.resize(24);
    return chunk;
}

inline void set_block(Chunk& chunk, int32_t local_x, int32_t y, int32_t local_z, uint16_t state) {
    ChunkSection& section = chunk.sections[static_cast<size_t>((y >> 4) - chunk.min_section)];
    if (section.kind == SectionKind::Uniform) {
        section.cells.assign(kSectionCells, section.uniform);
        section.kind = SectionKind::Array;
    }
    section.cells[section_cell_index(local_x, y, local_z)] = state;
}

// Every column filled with `state` from y -64 up to `top` inclusive.
inline Chunk filled_chunk(int32_t x, int32_t z, int32_t top, uint16_t state) {
    Chunk chunk = empty_chunk(x, z);
    for (int32_t y = -64; y <= top; ++y)
        for (int32_t cz = 0; cz < 16; ++cz)
            for (int32_t cx = 0; cx < 16; ++cx) set_block(chunk, cx, y, cz, state);
    return chunk;
}

struct TestWorld {
    std::shared_ptr<BlockStateTable> blocks = block_table();
    std::pair<ChannelSender<MeshJob>, ChannelReceiver<MeshJob>> jobs = channel_new<MeshJob>();
    World world = world_new(blocks, jobs.first);
};

// The colour scaled as the minimap scales it: each channel times the factor, rounded.
inline uint32_t scaled(uint32_t rgb, double factor) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= static_cast<uint32_t>(std::lround(((rgb >> shift) & 0xFF) * factor)) << shift;
    return out;
}

}  // namespace minimap_fixture
