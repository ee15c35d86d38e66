// Every loaded block column's grass, foliage and water colour, blended over its
// neighbours, in the form the chunk programs read per pixel: a 1024 x 1024 texel
// array of three layers, one texel per block column at world (x & 1023, z & 1023).
// Chunks arrive and leave; the world pass uploads the 16 x 16 texels of each chunk
// whose colours changed. Game thread only.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "net/registry.h"
#include "render/chunk_key.h"
#include "world/biome_colours.h"
#include "world/chunk.h"

inline constexpr size_t kBiomeMapSide = 1024;
inline constexpr size_t kBiomeMapColumns = kBiomeMapSide * kBiomeMapSide;

// Grass, foliage and water, each packed R | G << 8 | B << 16 | 255 << 24.
using BiomePaletteEntry = std::array<uint32_t, 3>;

struct ChunkBiomes {
    int32_t min_section = 0;
    std::vector<BiomeCells> sections;  // ascending y
};

struct BiomeMap {
    std::vector<uint8_t> biome_ids;            // kBiomeMapColumns, palette index per column
    std::vector<BiomePaletteEntry> palette;    // never empty
    std::vector<uint32_t> texels;              // 3 layers of kBiomeMapColumns: grass, foliage, water
    std::unordered_map<ChunkKey, ChunkBiomes, ChunkKeyHash> chunk_biomes;
    std::unordered_set<ChunkKey, ChunkKeyHash> loaded_chunks;
    std::unordered_set<ChunkKey, ChunkKeyHash> dirty_chunks;  // texels changed since the last upload
    uint64_t seed = 0;
};

// Ids 0, texels white, the default palette, nothing loaded, seed 0.
BiomeMap biome_map_new();
// A new world: forgets the chunks (loaded, copied, dirty) and takes the world's seed;
// ids, texels and palette stay until chunks overwrite them.
void biome_map_clear(BiomeMap& map, uint64_t seed);
// Takes a chunk's biome cells, works out the biome of each of its columns at the
// surface and blends the chunk and the two-column border around it.
void biome_map_update_chunk(BiomeMap& map, const Chunk& chunk);
// The chunk stops taking part in blending; its ids and texels stay.
void biome_map_remove_chunk(BiomeMap& map, int32_t chunk_x, int32_t chunk_z);
// Three colours a biome (grass, foliage, water, RGBA 0..1, alpha ignored); fewer than
// three installs the default palette. Every loaded chunk is blended again.
void biome_map_set_palette(BiomeMap& map, std::span<const Rgba> colours);
// The colours of a biome colour table in the order the palette takes them.
std::vector<Rgba> biome_palette_colours(const BiomeColours& table);
// Recomputes the texels of the 20 x 20 columns around the chunk whose corner block is
// (x0, z0); columns of chunks not loaded are left alone.
void biome_map_blend_area(BiomeMap& map, int64_t x0, int64_t z0);

// The biome cell a surface column reads: the nearest of the eight cells around the
// point two blocks before it, each corner moved by a seeded jitter.
struct BiomeCellChoice {
    int32_t x = 0, y = 0, z = 0;
    int corner = 0;  // bit 4: x + 1, bit 2: y + 1, bit 1: z + 1
};
BiomeCellChoice biome_cell_choice(uint64_t seed, int32_t x, int32_t y, int32_t z);
// The jitter of one hash value, -0.45 .. 0.45.
double biome_fiddle(uint64_t hash);
// The column's surface: the highest non-air block, 63 when there is none.
int32_t biome_surface_height(const Chunk& chunk, int32_t local_x, int32_t local_z);
