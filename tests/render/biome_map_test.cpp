// The biome colour map: the cell a column reads against an independent script, the
// surface it reads at, the 5 x 5 blend over loaded chunks only, the palette, and
// which chunks it marks for upload.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>

#include "platform/process.h"
#include "support/script_lines.h"
#include "render/biome_map.h"

namespace {

std::vector<std::string> reference(const std::string& mode, const std::string& input) {
    return script_lines("biome_reference.py", mode, input);
}

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16 | 0xFF000000u; }

size_t index_of(int64_t x, int64_t z) { return size_t(((z & 1023) << 10) | (x & 1023)); }

uint32_t texel(const BiomeMap& map, int layer, int64_t x, int64_t z) {
    return map.texels[size_t(layer) * kBiomeMapColumns + index_of(x, z)];
}

// A chunk of one uniform stone section at section `min_section`, all biome cells `id`.
Chunk stone_chunk(int32_t x, int32_t z, uint8_t id, int32_t min_section = 3) {
    Chunk c;
    c.x = x;
    c.z = z;
    c.min_section = min_section;
    c.sections.push_back({SectionKind::Uniform, 1, {}, {}});
    BiomeCells cells;
    cells.fill(id);
    c.biomes.push_back(cells);
    return c;
}

// Two biomes: red grass / green foliage / blue water, and the reverse.
std::vector<Rgba> two_biomes() {
    return {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}};
}

}  // namespace

TEST(BiomeMap, CellChoiceMatchesTheReferenceScript) {
    // The reference is a Python script; Windows test runs have no python3.
    if (ZARN_TEST_ON_WINDOWS) GTEST_SKIP() << "the reference script needs python3";
    std::mt19937_64 random(20261215);
    std::ostringstream input;
    std::vector<std::array<int64_t, 4>> cases;
    const int32_t edges[] = {0, 1, -1, 2, -2, 3, 30'000'000, -30'000'000, 2147483647, -2147483647 - 1};
    for (int i = 0; i < 2000; ++i) {
        const uint64_t seed = i < 4 ? uint64_t(i) : random();
        const auto coordinate = [&](int32_t span) {
            return i % 5 == 0 ? edges[random() % std::size(edges)] : int32_t(int64_t(random() % (2 * uint64_t(span))) - span);
        };
        const int32_t x = coordinate(40'000'000), y = coordinate(400), z = coordinate(40'000'000);
        cases.push_back({int64_t(seed), x, y, z});
        input << seed << ' ' << x << ' ' << y << ' ' << z << '\n';
    }
    const std::vector<std::string> expected = reference("cell", input.str());
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const BiomeCellChoice got = biome_cell_choice(uint64_t(c[0]), int32_t(c[1]), int32_t(c[2]), int32_t(c[3]));
        std::ostringstream line;
        line << got.x << ' ' << got.y << ' ' << got.z << ' ' << got.corner;
        ASSERT_EQ(line.str(), expected[i]) << "seed " << uint64_t(c[0]) << " column " << c[1] << ' ' << c[2] << ' ' << c[3];
    }

    std::ostringstream hashes;
    std::vector<uint64_t> values = {0, ~uint64_t{0}, uint64_t{512} << 24, uint64_t{1023} << 24};
    for (int i = 0; i < 200; ++i) values.push_back(random());
    for (uint64_t h : values) hashes << h << '\n';
    const std::vector<std::string> fiddles = reference("fiddle", hashes.str());
    ASSERT_EQ(fiddles.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(biome_fiddle(values[i]), std::strtod(fiddles[i].c_str(), nullptr)) << values[i];
}

TEST(BiomeMap, SurfaceIsTheHighestNonAirBlockOr63) {
    Chunk c;
    c.min_section = -4;
    EXPECT_EQ(biome_surface_height(c, 0, 0), 63) << "no sections";
    c.sections.resize(3);  // all air: uniform state 0
    EXPECT_EQ(biome_surface_height(c, 0, 0), 63) << "only air";
    c.sections[0] = {SectionKind::Uniform, 7, {}, {}};
    EXPECT_EQ(biome_surface_height(c, 5, 5), -64 + 15) << "a uniform section gives its top";
    c.sections[1] = {SectionKind::Array, 0, std::vector<uint16_t>(kSectionCells, 0), {}};
    c.sections[1].cells[section_cell_index(3, 9, 12)] = 2;
    EXPECT_EQ(biome_surface_height(c, 3, 12), -48 + 9);
    EXPECT_EQ(biome_surface_height(c, 12, 3), -64 + 15) << "the array's other columns are passed over";
}

TEST(BiomeMap, ColumnsTakeTheChosenCellsBiome) {
    BiomeMap map = biome_map_new();
    biome_map_clear(map, 77);
    // Chunk (0, 0) has biome 1 in every cell; its neighbour (1, 0) biome 2.
    biome_map_update_chunk(map, stone_chunk(1, 0, 2));
    biome_map_update_chunk(map, stone_chunk(0, 0, 1));
    for (int32_t z = 0; z < 16; ++z)
        for (int32_t x = 0; x < 16; ++x) {
            const BiomeCellChoice cell = biome_cell_choice(77, x, 63, z);
            const uint8_t want = (cell.x >> 2) == 1 ? 2 : 1;  // cells of chunk (1, 0) read biome 2
            ASSERT_EQ(map.biome_ids[index_of(x, z)], want) << x << ", " << z;
        }
    // A cell in a chunk not loaded reads the updated chunk's own cell at the same
    // place; a chunk without biome cells gives 0.
    BiomeMap lone = biome_map_new();
    biome_map_update_chunk(lone, stone_chunk(-1, -1, 9));
    for (int64_t z = -16; z < 0; ++z)
        for (int64_t x = -16; x < 0; ++x) ASSERT_EQ(lone.biome_ids[index_of(x, z)], 9);
    Chunk bare = stone_chunk(5, 5, 0);
    bare.biomes.clear();
    biome_map_update_chunk(lone, bare);
    EXPECT_EQ(lone.biome_ids[index_of(5 * 16 + 3, 5 * 16 + 3)], 0);
}

TEST(BiomeMap, BlendingAveragesOnlyColumnsOfLoadedChunks) {
    BiomeMap map = biome_map_new();
    biome_map_set_palette(map, two_biomes());
    biome_map_update_chunk(map, stone_chunk(0, 0, 0));
    // One column of biome 1 in the corner; blend the lone chunk again.
    map.biome_ids[index_of(0, 0)] = 1;
    map.dirty_chunks.clear();
    biome_map_blend_area(map, 0, 0);
    // The corner sees 3 x 3 loaded columns, an inner column 5 x 5.
    EXPECT_EQ(texel(map, 0, 0, 0), rgb((8 * 255) / 9, 0, 255 / 9));
    EXPECT_EQ(texel(map, 0, 2, 2), rgb((24 * 255) / 25, 0, 255 / 25));
    EXPECT_EQ(texel(map, 2, 2, 2), rgb(255 / 25, 0, (24 * 255) / 25)) << "water layer";
    EXPECT_EQ(texel(map, 0, 3, 3), rgb(255, 0, 0)) << "out of the corner's reach";
    EXPECT_EQ(texel(map, 0, -1, 0), 0xFFFFFFFFu) << "columns of chunks not loaded stay";
    EXPECT_EQ(map.dirty_chunks, (std::unordered_set<ChunkKey, ChunkKeyHash>{{0, 0}}));

    // A neighbour's arrival recolours the two-column border and marks both.
    map.dirty_chunks.clear();
    biome_map_update_chunk(map, stone_chunk(1, 0, 1));
    EXPECT_EQ(map.dirty_chunks, (std::unordered_set<ChunkKey, ChunkKeyHash>{{0, 0}, {1, 0}}));
    // Which cells the border columns read depends on the jitter: give the chunks
    // their biomes column by column and blend again.
    for (int64_t z = 0; z < 16; ++z)
        for (int64_t x = 0; x < 32; ++x) map.biome_ids[index_of(x, z)] = x < 16 ? 0 : 1;
    biome_map_blend_area(map, 16, 0);
    const uint32_t border = rgb(15 * 255 / 25, 0, 10 * 255 / 25);
    EXPECT_EQ(texel(map, 0, 15, 8), border);
    // Unloading keeps the colours until the next blend.
    biome_map_remove_chunk(map, 1, 0);
    EXPECT_EQ(texel(map, 0, 15, 8), border);
    EXPECT_FALSE(map.loaded_chunks.contains({1, 0}));
    biome_map_set_palette(map, two_biomes());
    EXPECT_EQ(texel(map, 0, 15, 8), rgb(255, 0, 0));
}

TEST(BiomeMap, PaletteRoundsClampsAndFallsBackToTheDefault) {
    BiomeMap map = biome_map_new();
    biome_map_update_chunk(map, stone_chunk(0, 0, 0));
    biome_map_update_chunk(map, stone_chunk(3, 0, 0));
    const BiomePaletteEntry plains = map.palette[0];
    EXPECT_EQ(plains[0], rgb(145, 189, 89));
    struct Case {
        const char* name;
        std::vector<Rgba> colours;
        uint32_t grass;
        size_t entries;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"clamped, rounded half away from zero, NaN is 0", {{-1, 2, 0.5f / 255 + 0.5f, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}},
         rgb(0, 255, 128), 1},
        {"two colours: the default", {{1, 0, 0, 1}, {1, 0, 0, 1}}, plains[0], 1},
        {"none: the default", {}, plains[0], 1},
        {"NaN channel", {{nan, 1, nan, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}, rgb(0, 255, 0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map.dirty_chunks.clear();
        biome_map_set_palette(map, c.colours);
        EXPECT_EQ(map.palette.size(), c.entries);
        EXPECT_EQ(map.palette[0][0], c.grass);
        EXPECT_EQ(texel(map, 0, 8, 8), c.grass) << "loaded chunks are blended again";
        EXPECT_EQ(texel(map, 0, 3 * 16 + 8, 8), c.grass);
        EXPECT_TRUE(map.dirty_chunks.contains({0, 0}) && map.dirty_chunks.contains({3, 0}));
    }
}

TEST(BiomeMap, BadInputStaysBounded) {
    BiomeMap map = biome_map_new();
    // 10,000 biomes, and ids past the palette (coloured as entry 0).
    std::vector<Rgba> colours(30'000, Rgba{0.5f, 0.5f, 0.5f, 1});
    colours[0] = {1, 0, 0, 1};
    biome_map_set_palette(map, colours);
    EXPECT_EQ(map.palette.size(), 10'000u);
    biome_map_set_palette(map, std::vector<Rgba>(colours.begin(), colours.begin() + 6));
    biome_map_update_chunk(map, stone_chunk(0, 0, 200));
    EXPECT_EQ(texel(map, 0, 8, 8), rgb(255, 0, 0));
    // The far edges of the world and of the 32-bit chunk numbers.
    for (int32_t c : {1'875'000, -1'875'000, 2147483647, -2147483647 - 1}) {
        biome_map_update_chunk(map, stone_chunk(c, c, 1, -2147483647 - 1));
        biome_map_update_chunk(map, stone_chunk(c, int32_t(0u - uint32_t(c)), 1, 2147483647));
        EXPECT_TRUE(map.loaded_chunks.contains({c, c}));
    }
    // Many updates in one frame: every chunk of a 45 x 45 square.
    biome_map_clear(map, 5);
    for (int32_t x = -22; x <= 22; ++x)
        for (int32_t z = -22; z <= 22; ++z) biome_map_update_chunk(map, stone_chunk(x, z, uint8_t((x * z) & 1)));
    EXPECT_EQ(map.loaded_chunks.size(), 45u * 45u);
}
