/*
 * Keeps a wrapping map of 1024 x 1024 block columns with a biome id and three blended colours for
 * each. biome_map_update_chunk stores a chunk's biomes, finds the id of each column from its
 * surface height and a seeded choice of cell, then has biome_map_blend_area average the palette
 * colours. That function also marks the chunks whose texels it rewrote as dirty. The seed must be
 * set with biome_map_clear before chunks are added, because a new palette blends the stored ids
 * again without choosing them anew.
 */
#include "render/biome_map.h"

#include <algorithm>
#include <cmath>

namespace {

// Grass, foliage and water, packed as pack does with red in the lowest byte: the first is red
// 0x91, green 0xBD, blue 0x59.
constexpr BiomePaletteEntry kDefaultPalette = {0xFF59BD91u, 0xFF2FAB77u, 0xFFE4763Fu};

// Unsigned on purpose: the products are meant to wrap modulo 2 to the power 64.
uint64_t next_hash(uint64_t s, uint64_t v) { return s * (s * 6364136223846793005ull + 1442695040888963407ull) + v; }

uint64_t widen(int32_t v) { return static_cast<uint64_t>(int64_t{v}); }

// The low ten bits of each coordinate, so x = -1 lands in column 1023 and columns 1024 blocks
// apart share an entry.
size_t column_index(int64_t x, int64_t z) { return size_t(((z & 1023) << 10) | (x & 1023)); }

// Chunk coordinates wrap like the wire's 32-bit numbers.
int32_t chunk_of(int64_t block) { return static_cast<int32_t>(static_cast<uint64_t>(block >> 4)); }

uint8_t channel_byte(float v) {
    // clamp lets NaN through, and converting NaN to a byte is undefined.
    if (std::isnan(v)) return 0;
    return static_cast<uint8_t>(std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

uint32_t pack(const Rgba& c) {
    return uint32_t{channel_byte(c[0])} | uint32_t{channel_byte(c[1])} << 8 | uint32_t{channel_byte(c[2])} << 16 |
           0xFF000000u;
}

// The chunk a chosen cell lies in, remembered across the columns of one chunk:
// nearly all of them read the same one to four chunks.
struct CellChunks {
    const BiomeMap& map;
    const ChunkBiomes& own;
    ChunkKey last{};
    const ChunkBiomes* last_entry = nullptr;

    const ChunkBiomes& of(ChunkKey key) {
        if (last_entry != nullptr && key == last) return *last_entry;
        const auto found = map.chunk_biomes.find(key);
        last = key;
        // A chunk that is not stored is replaced by the chunk being updated. The pointer stays
        // good because chunk_biomes does not change while the columns are read.
        last_entry = found != map.chunk_biomes.end() ? &found->second : &own;
        return *last_entry;
    }
};

uint8_t biome_of_cell(CellChunks& chunks, const BiomeCellChoice& cell) {
    const ChunkBiomes& entry = chunks.of({cell.x >> 2, cell.z >> 2});
    if (entry.sections.empty()) return 0;
    // Cells below or above the stored sections take the lowest or highest one. Cell y 17 is in
    // section 4; with x 5 and z -1 it is entry 16 + 12 + 1 = 29 of chunk (1, -1).
    const int64_t s = std::clamp<int64_t>(int64_t{cell.y >> 2} - entry.min_section, 0, int64_t(entry.sections.size()) - 1);
    return entry.sections[size_t(s)][size_t(((cell.y & 3) << 4) | ((cell.z & 3) << 2) | (cell.x & 3))];
}

}  // namespace

BiomeMap biome_map_new() {
    BiomeMap map;
    map.biome_ids.assign(kBiomeMapColumns, 0);
    map.palette = {kDefaultPalette};
    map.texels.assign(3 * kBiomeMapColumns, 0xFFFFFFFFu);
    return map;
}

// Ids and texels keep their old values; with loaded_chunks empty, blending does not read those
// ids.
void biome_map_clear(BiomeMap& map, uint64_t seed) {
    map.seed = seed;
    map.chunk_biomes.clear();
    map.loaded_chunks.clear();
    map.dirty_chunks.clear();
}

// Uses bits 24 to 33 of the hash: 0 gives -0.45, 512 gives 0, and 1023 gives just under 0.45.
double biome_fiddle(uint64_t hash) { return (double((hash >> 24) & 1023) / 1024.0 - 0.5) * 0.9; }

BiomeCellChoice biome_cell_choice(uint64_t seed, int32_t x, int32_t y, int32_t z) {
    // 32-bit wrapping, as the coordinates of the far edge of the world need.
    const auto less_two = [](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) - 2u); };
    // Cells are 4 blocks wide and are compared from 2 blocks back. Block 5 becomes 3, so cell 0 at
    // 0.75; block 0 becomes -2, so cell -1 at 0.5, as the shift rounds down.
    const int32_t i = less_two(x), j = less_two(y), k = less_two(z);
    const int32_t bx = i >> 2, by = j >> 2, bz = k >> 2;
    const double fx = (i & 3) * 0.25, fy = (j & 3) * 0.25, fz = (k & 3) * 0.25;
    BiomeCellChoice best;
    double best_distance = 0;
    for (int c = 0; c < 8; ++c) {
        // Bits 4, 2 and 1 of c pick the lower or upper cell along x, y and z.
        const bool ux = (c & 4) != 0, uy = (c & 2) != 0, uz = (c & 1) != 0;
        const int32_t cx = static_cast<int32_t>(static_cast<uint32_t>(bx) + ux);
        const int32_t cy = static_cast<int32_t>(static_cast<uint32_t>(by) + uy);
        const int32_t cz = static_cast<int32_t>(static_cast<uint32_t>(bz) + uz);
        uint64_t h = next_hash(seed, widen(cx));
        // The cell goes in twice, as x, y, z, x, y, z. Another order would give other offsets and
        // so other biome borders.
        for (int32_t v : {cy, cz, cx, cy, cz}) h = next_hash(h, widen(v));
        const double dx = biome_fiddle(h);
        h = next_hash(h, seed);
        const double dy = biome_fiddle(h);
        h = next_hash(h, seed);
        const double dz = biome_fiddle(h);
        const double px = (ux ? fx - 1 : fx) + dx, py = (uy ? fy - 1 : fy) + dy, pz = (uz ? fz - 1 : fz) + dz;
        const double distance = pz * pz + py * py + px * px;
        // The strict comparison keeps the lowest c when two distances are equal.
        if (c == 0 || distance < best_distance) {
            best = {cx, cy, cz, c};
            best_distance = distance;
        }
    }
    return best;
}

int32_t biome_surface_height(const Chunk& chunk, int32_t local_x, int32_t local_z) {
    // Searches from the top section down for the first cell that is not 0. With min_section -4,
    // index 8 has base 64, so local y 5 returns 69. A chunk without such a cell gives 63.
    for (size_t s = chunk.sections.size(); s-- > 0;) {
        const ChunkSection& section = chunk.sections[s];
        const int64_t base = 16 * (int64_t{chunk.min_section} + int64_t(s));
        if (section.kind == SectionKind::Uniform) {
            if (section.uniform != 0) return static_cast<int32_t>(base + 15);
            continue;
        }
        if (section.cells.size() < kSectionCells) continue;
        for (int32_t y = 15; y >= 0; --y)
            if (section.cells[section_cell_index(local_x, y, local_z)] != 0) return static_cast<int32_t>(base + y);
    }
    return 63;
}

void biome_map_update_chunk(BiomeMap& map, const Chunk& chunk) {
    const ChunkKey key{chunk.x, chunk.z};
    ChunkBiomes& own = map.chunk_biomes[key];
    own.min_section = chunk.min_section;
    own.sections = chunk.biomes;
    // Must come before the blend, which skips chunks that are not in loaded_chunks.
    map.loaded_chunks.insert(key);
    const int64_t x0 = int64_t{chunk.x} * 16, z0 = int64_t{chunk.z} * 16;
    CellChunks chunks{map, own};
    for (int32_t z = 0; z < 16; ++z) {
        for (int32_t x = 0; x < 16; ++x) {
            const int32_t y = biome_surface_height(chunk, x, z);
            const BiomeCellChoice cell =
                biome_cell_choice(map.seed, wrapping_add(chunk_origin(chunk.x), x), y, wrapping_add(chunk_origin(chunk.z), z));
            map.biome_ids[column_index(x0 + x, z0 + z)] = biome_of_cell(chunks, cell);
        }
    }
    // Runs after all 256 ids are written, since the blend reads them back.
    biome_map_blend_area(map, x0, z0);
}

void biome_map_remove_chunk(BiomeMap& map, int32_t chunk_x, int32_t chunk_z) {
    map.chunk_biomes.erase({chunk_x, chunk_z});
    map.loaded_chunks.erase({chunk_x, chunk_z});
}

// x0 and z0 must be the first column of a chunk, as slot counts from that corner. The area is 20 x
// 20 because a changed id reaches texels two columns outside its chunk.
void biome_map_blend_area(BiomeMap& map, int64_t x0, int64_t z0) {
    // Every column read lies within one chunk of the centre one: look the nine up once.
    const int32_t cx = chunk_of(x0), cz = chunk_of(z0);
    bool loaded[3][3];
    for (int dz = 0; dz < 3; ++dz)
        for (int dx = 0; dx < 3; ++dx)
            loaded[dz][dx] = map.loaded_chunks.contains(
                {static_cast<int32_t>(static_cast<uint32_t>(cx) + uint32_t(dx) - 1u),
                 static_cast<int32_t>(static_cast<uint32_t>(cz) + uint32_t(dz) - 1u)});
    // Offsets from the corner, -4 .. 19, to the chunk row or column 0 .. 2.
    const auto slot = [](int64_t offset) { return int((offset + 16) >> 4); };

    // The 5 x 5 sums are taken in two passes over the 24 x 24 columns the area reads:
    // five along x, then five of those along z. Columns of chunks not loaded add
    // nothing and do not count.
    constexpr int kSide = 24, kArea = 20;
    struct Sums {
        std::array<uint32_t, 9> rgb;
        uint32_t n;
    };
    std::array<Sums, kSide * kSide> own{};
    const size_t palette_size = map.palette.size();
    for (int z = 0; z < kSide; ++z) {
        for (int x = 0; x < kSide; ++x) {
            Sums& cell = own[size_t(z * kSide + x)];
            // Grid index 0 is offset -4 in the chunk before, 4 is the centre chunk's first column
            // and 20 is the first of the chunk after.
            if (!loaded[slot(z - 4)][slot(x - 4)]) continue;
            const uint8_t id = map.biome_ids[column_index(x0 + x - 4, z0 + z - 4)];
            // An id past the end of the palette takes the first entry's colours.
            const BiomePaletteEntry& entry = map.palette[id < palette_size ? id : 0];
            for (size_t c = 0; c < 3; ++c) {
                cell.rgb[c * 3] = entry[c] & 0xFF;
                cell.rgb[c * 3 + 1] = (entry[c] >> 8) & 0xFF;
                cell.rgb[c * 3 + 2] = (entry[c] >> 16) & 0xFF;
            }
            cell.n = 1;
        }
    }
    std::array<Sums, kSide * kArea> rows{};
    for (int z = 0; z < kSide; ++z)
        for (int x = 0; x < kArea; ++x) {
            Sums& sum = rows[size_t(z * kArea + x)];
            for (int d = 0; d < 5; ++d) {
                // Grid columns x to x + 4 centre on offset x - 2, which is why 24 columns give 20
                // sums. Two passes add ten cells for a texel instead of 25.
                const Sums& cell = own[size_t(z * kSide + x + d)];
                for (size_t i = 0; i < 9; ++i) sum.rgb[i] += cell.rgb[i];
                sum.n += cell.n;
            }
        }
    bool dirty[3][3] = {};
    for (int z = 0; z < kArea; ++z) {
        for (int x = 0; x < kArea; ++x) {
            if (!loaded[slot(z - 2)][slot(x - 2)]) continue;
            Sums sum{};
            for (int d = 0; d < 5; ++d) {
                const Sums& row = rows[size_t((z + d) * kArea + x)];
                for (size_t i = 0; i < 9; ++i) sum.rgb[i] += row.rgb[i];
                sum.n += row.n;
            }
            // Near unloaded chunks fewer columns count: beside one missing neighbour, the first
            // column of a chunk has 3 x 5 = 15 instead of 25.
            const uint32_t n = std::max(sum.n, 1u);
            const size_t index = column_index(x0 + x - 2, z0 + z - 2);
            for (size_t layer = 0; layer < 3; ++layer)
                map.texels[layer * kBiomeMapColumns + index] = sum.rgb[layer * 3] / n | (sum.rgb[layer * 3 + 1] / n) << 8 |
                                                               (sum.rgb[layer * 3 + 2] / n) << 16 | 0xFF000000u;
            dirty[slot(z - 2)][slot(x - 2)] = true;
        }
    }
    // Loaded neighbours are marked too, because their border texels were rewritten.
    for (int dz = 0; dz < 3; ++dz)
        for (int dx = 0; dx < 3; ++dx)
            if (dirty[dz][dx])
                map.dirty_chunks.insert({static_cast<int32_t>(static_cast<uint32_t>(cx) + uint32_t(dx) - 1u),
                                         static_cast<int32_t>(static_cast<uint32_t>(cz) + uint32_t(dz) - 1u)});
}

void biome_map_set_palette(BiomeMap& map, std::span<const Rgba> colours) {
    map.palette.clear();
    // Three colours make one biome; one or two left over at the end are ignored.
    for (size_t i = 0; i + 3 <= colours.size(); i += 3)
        map.palette.push_back({pack(colours[i]), pack(colours[i + 1]), pack(colours[i + 2])});
    if (map.palette.empty()) map.palette = {kDefaultPalette};
    const std::vector<ChunkKey> chunks(map.loaded_chunks.begin(), map.loaded_chunks.end());
    for (const ChunkKey& chunk : chunks) biome_map_blend_area(map, int64_t{chunk.x} * 16, int64_t{chunk.z} * 16);
}

// The order within each three must match the texel layers, and an entry's position in the table
// becomes its biome id in biome_map_set_palette.
std::vector<Rgba> biome_palette_colours(const BiomeColours& table) {
    std::vector<Rgba> colours;
    colours.reserve(table.entries.size() * 3);
    for (const BiomeColourEntry& entry : table.entries) {
        colours.push_back(entry.grass);
        colours.push_back(entry.foliage);
        colours.push_back(entry.water);
    }
    return colours;
}
