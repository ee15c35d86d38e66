// One chunk column as the client keeps it: its sections of block states, the biome
// cells, the light and the block entities the chunk packet carried.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/json.h"
#include "world/section_pool.h"

inline constexpr size_t kSectionCells = kPooledCells;
inline constexpr size_t kLightBytes = kPooledLightBytes;
inline constexpr size_t kBiomeCells = 64;
// No stored state id is larger: decoders and writes clamp to it.
inline constexpr uint16_t kMaxStoredState = 0xfffe;

// The vertical extent of a dimension type.
struct DimensionHeight {
    int32_t min_y = 0;   // the lowest block y
    int32_t height = 0;  // the number of block layers
    friend bool operator==(const DimensionHeight&, const DimensionHeight&) = default;
};

enum class SectionKind : uint8_t { Uniform = 0, Array = 1 };

// 16x16x16 block states: one state for all cells, or one per cell at index
// (y & 15) << 8 | (z & 15) << 4 | (x & 15).
struct ChunkSection {
    SectionKind kind = SectionKind::Uniform;
    uint16_t uniform = 0;
    SectionCells cells;  // kSectionCells entries for an Array section, else empty
    // For an Array section decoded through a palette: the palette's states, of which
    // every cell holds one, so a question about the states present asks a handful of
    // entries instead of 4096 cells. Empty when not known (a direct palette, or a
    // section changed since); a change to a cell empties it.
    std::vector<uint16_t> palette;
};

// Four-bit levels, cell i in byte i >> 1: the low half for an even x, the high half for
// an odd x. An empty vector is an absent array; a present one has kLightBytes bytes.
// An absent sky array reads 15 in every cell and an absent block array 0, so the
// decoder keeps arrays holding just that as absent.
struct SectionLight {
    LightArray sky;
    LightArray block;
};

struct ChunkBlockEntity {
    JsonValue nbt;
    int32_t x = 0, y = 0, z = 0;  // world block coordinates
    int32_t kind = 0;             // the packet's block-entity type id
};

using BiomeCells = std::array<uint8_t, kBiomeCells>;

struct Chunk {
    std::vector<ChunkSection> sections;  // from the lowest up
    std::vector<BiomeCells> biomes;      // one per section, cell ((y>>2)&3)<<4 | ((z>>2)&3)<<2 | ((x>>2)&3)
    std::vector<SectionLight> light;     // one per section, or empty when the light failed
    std::vector<ChunkBlockEntity> block_entities;  // emptied when the world takes the chunk
    int32_t x = 0;
    int32_t z = 0;
    int32_t min_section = 0;  // section y of sections[0]
};

// Chunk coordinates come from the server as any 32-bit value; the arithmetic on them
// wraps like the wire's own numbers instead of overflowing.
inline int32_t wrapping_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The lowest block coordinate of a chunk coordinate.
inline int32_t chunk_origin(int32_t chunk) { return static_cast<int32_t>(static_cast<uint32_t>(chunk) << 4); }

inline size_t section_cell_index(int32_t x, int32_t y, int32_t z) {
    return static_cast<size_t>((y & 15) << 8 | (z & 15) << 4 | (x & 15));
}

inline size_t biome_cell_index(int32_t x, int32_t y, int32_t z) {
    return static_cast<size_t>(((y >> 2) & 3) << 4 | ((z >> 2) & 3) << 2 | ((x >> 2) & 3));
}

inline uint16_t section_state(const ChunkSection& section, size_t cell) {
    return section.kind == SectionKind::Uniform ? section.uniform : section.cells[cell];
}

// The nibble of a cell in a 2048-byte light array.
inline uint8_t light_nibble(const std::vector<uint8_t>& array, size_t cell) {
    const uint8_t byte = array[cell >> 1];
    return (cell & 1) ? byte >> 4 : byte & 15;
}

// A state id as received, read as unsigned 32 bits, clamped to kMaxStoredState.
inline uint16_t clamp_state(uint32_t state) {
    return state >= kMaxStoredState ? kMaxStoredState : static_cast<uint16_t>(state);
}
