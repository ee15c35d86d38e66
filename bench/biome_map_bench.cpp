// The biome colour map: one chunk's update (cell choice at the surface and the 5 x 5
// blend of its 20 x 20 area) beside a plain 5 x 5 average of the same ids, and a new
// palette over 441 loaded chunks (render distance 10).
#include <benchmark/benchmark.h>

#include "bench_check.h"
#include "render/biome_map.h"

namespace {

// Sections 0 to 7 are uniform, and section 8 (from y 64, as the lowest section is -4) holds steps
// that repeat every 7 cells, so the surface height changes from column to column.
Chunk hill_chunk(int32_t x, int32_t z) {
    Chunk c;
    c.x = x;
    c.z = z;
    c.min_section = -4;
    c.sections.resize(24);
    for (size_t s = 0; s < 8; ++s) c.sections[s] = {SectionKind::Uniform, 1, {}, {}};
    c.sections[8] = {SectionKind::Array, 0, std::vector<uint16_t>(kSectionCells, 0), {}};
    // The low four bits of i give the column's height and i >> 8 the layer: low bits 5 fill layers
    // 0 to 4, while 0, 7 and 14 leave the column empty down to section 7.
    for (size_t i = 0; i < kSectionCells; ++i) c.sections[8].cells[i] = (i >> 8) < ((i & 15) % 7) ? 2 : 0;
    c.biomes.resize(24);
    // The mask keeps ids at 0 to 3, also where x + z is negative, so each one has an entry in the
    // palette of four_biomes().
    for (size_t s = 0; s < 24; ++s)
        for (size_t i = 0; i < kBiomeCells; ++i) c.biomes[s][i] = uint8_t((x + z + int(i)) & 3);
    return c;
}

// Three colours in a row belong to one biome: biome 2 has indices 6 to 8.
std::vector<Rgba> four_biomes() {
    std::vector<Rgba> colours;
    for (int b = 0; b < 4; ++b)
        for (int c = 0; c < 3; ++c) colours.push_back({0.2f * float(b), 0.1f * float(c), 0.5f, 1});
    return colours;
}

// Loads (2 * half + 1) squared chunks around chunk 0, 0: 25 for half 2, 441 for half 10.
BiomeMap loaded_square(int32_t half) {
    BiomeMap map = biome_map_new();
    biome_map_set_palette(map, four_biomes());
    biome_map_clear(map, 99);
    for (int32_t x = -half; x <= half; ++x)
        for (int32_t z = -half; z <= half; ++z) biome_map_update_chunk(map, hill_chunk(x, z));
    return map;
}

// The plain average: all 25 neighbours, no loaded test, one chunk's 20 x 20 area.
void plain_average(const BiomeMap& map, std::vector<uint32_t>& out) {
    out.assign(20 * 20 * 3, 0);
    for (int z = -2; z < 18; ++z)
        for (int x = -2; x < 18; ++x) {
            // Three colours by three channels; a sum reaches at most 25 * 255 = 6375.
            uint32_t sums[9] = {};
            for (int dz = -2; dz <= 2; ++dz)
                for (int dx = -2; dx <= 2; ++dx) {
                    // The mask wraps coordinates into the 1024 x 1024 map, so x = -2 reads column
                    // 1022.
                    const uint8_t id = map.biome_ids[size_t((((z + dz) & 1023) << 10) | ((x + dx) & 1023))];
                    const BiomePaletteEntry& e = map.palette[id < map.palette.size() ? id : 0];
                    for (int c = 0; c < 3; ++c)
                        for (int b = 0; b < 3; ++b) sums[c * 3 + b] += (e[size_t(c)] >> (8 * b)) & 0xFF;
                }
            // Each channel is divided on its own, rounding down, and alpha is set to 255;
            // check_blend() compares whole texels, so the rounding matters.
            for (int c = 0; c < 3; ++c)
                out[size_t(((z + 2) * 20 + x + 2) * 3 + c)] =
                    sums[c * 3] / 25 | (sums[c * 3 + 1] / 25) << 8 | (sums[c * 3 + 2] / 25) << 16 | 0xFF000000u;
        }
}

// Inside a fully loaded square the map's blend is the plain average.
void check_blend() {
    // Half 2 loads blocks -32 to 47, well past the -4 to 19 that the blend reads, so no neighbour
    // is missing.
    const BiomeMap map = loaded_square(2);
    std::vector<uint32_t> plain;
    plain_average(map, plain);
    for (int z = -2; z < 18; ++z)
        for (int x = -2; x < 18; ++x)
            for (size_t layer = 0; layer < 3; ++layer)
                bench_require(map.texels[layer * kBiomeMapColumns + size_t(((z & 1023) << 10) | (x & 1023))] ==
                                  plain[size_t(((z + 2) * 20 + x + 2) * 3 + layer)],
                              "blend of column " + std::to_string(x) + ", " + std::to_string(z));
}

void update_chunk(benchmark::State& state) {
    BiomeMap map = loaded_square(2);
    // The same chunk loaded_square() already put at 0, 0, so every pass repeats equal work.
    const Chunk chunk = hill_chunk(0, 0);
    for (auto _ : state) {
        biome_map_update_chunk(map, chunk);
        benchmark::DoNotOptimize(map.texels.data());
    }
}
BENCHMARK(update_chunk)->Unit(benchmark::kMicrosecond);

void plain_5x5_average(benchmark::State& state) {
    const BiomeMap map = loaded_square(2);
    std::vector<uint32_t> out;
    for (auto _ : state) {
        plain_average(map, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(plain_5x5_average)->Unit(benchmark::kMicrosecond);

void set_palette_441_chunks(benchmark::State& state) {
    BiomeMap map = loaded_square(10);
    const std::vector<Rgba> colours = four_biomes();
    for (auto _ : state) {
        biome_map_set_palette(map, colours);
        // Emptied in each pass so that the list cannot grow over the iterations; the timing
        // includes it.
        map.dirty_chunks.clear();
    }
    state.counters["chunks"] = double(map.loaded_chunks.size());
}
BENCHMARK(set_palette_441_chunks)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_blend); }
