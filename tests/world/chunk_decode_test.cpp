#include <gtest/gtest.h>

#include "chunk_body_writer.h"
#include "world/chunk_decode.h"

namespace {

using namespace chunk_writer;

const DimensionHeight kOverworld{-64, 384};

std::vector<uint32_t> pattern(size_t count, uint32_t distinct, uint32_t base) {
    std::vector<uint32_t> values(count);
    for (size_t i = 0; i < count; ++i) values[i] = base + static_cast<uint32_t>((i * 7 + i / 5) % distinct);
    return values;
}

Chunk decode_ok(const Bytes& body, const std::optional<DimensionHeight>& dimension) {
    auto chunk = chunk_decode_packet(body, dimension);
    EXPECT_TRUE(chunk.ok()) << chunk.error().message;
    return chunk.ok() ? std::move(chunk).value() : Chunk{};
}

std::string decode_error(const Bytes& body, const std::optional<DimensionHeight>& dimension) {
    auto chunk = chunk_decode_packet(body, dimension);
    if (chunk.ok()) return "(gelukt)";
    EXPECT_EQ(chunk.error().kind, ErrorKind::InvalidData) << chunk.error().message;
    return chunk.error().message;
}

uint16_t state_at(const Chunk& chunk, size_t section, size_t cell) { return section_state(chunk.sections[section], cell); }

// Every palette form for block states and biomes, across dimension heights: each
// decodes to the states and biomes written, and exactly consumes its packed values
// (the strict pass with a known section count leaves nothing over).
TEST(ChunkDecode, PaletteFormsAcrossDimensions) {
    struct Form {
        const char* name;
        unsigned state_bits;
        uint32_t distinct;  // states
        unsigned biome_bits;
        uint32_t biome_distinct;
    };
    const Form forms[] = {
        {"uniform", 0, 1, 0, 1},       {"1 bit", 1, 2, 1, 2},        {"4 bits", 4, 16, 2, 4},
        {"5 bits", 5, 20, 3, 8},       {"8 bits", 8, 256, 4, 16},    {"direct 9", 9, 400, 6, 64},
        {"direct 15", 15, 3000, 7, 100}, {"direct 32", 32, 9, 32, 3},
    };
    const DimensionHeight dimensions[] = {{-64, 384}, {0, 256}, {0, 16}, {-2032, 4064}};
    for (const DimensionHeight& dimension : dimensions) {
        const size_t count = static_cast<size_t>(dimension.height / 16);
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(form.name) + " / " + std::to_string(dimension.height));
            Bytes data;
            std::vector<SectionSpec> specs;
            for (size_t s = 0; s < count; ++s) {
                SectionSpec spec;
                spec.state_bits = form.state_bits;
                spec.states = form.state_bits == 0 ? std::vector<uint32_t>{static_cast<uint32_t>(s + 1)}
                                                   : pattern(kSectionCells, form.distinct, static_cast<uint32_t>(s % 64));
                spec.biome_bits = form.biome_bits;
                spec.biomes = form.biome_bits == 0 ? std::vector<uint32_t>{static_cast<uint32_t>(s % 200)}
                                                   : pattern(kBiomeCells, form.biome_distinct, 0);
                section(data, spec);
                specs.push_back(std::move(spec));
            }
            const Chunk chunk = decode_ok(chunk_body(3, -9, data), dimension);
            ASSERT_EQ(chunk.sections.size(), count);
            ASSERT_EQ(chunk.biomes.size(), count);
            EXPECT_EQ(chunk.x, 3);
            EXPECT_EQ(chunk.z, -9);
            EXPECT_EQ(chunk.min_section, dimension.min_y >> 4);
            for (size_t s = 0; s < count; s += 7) {
                const SectionSpec& spec = specs[s];
                for (size_t cell = 0; cell < kSectionCells; ++cell) {
                    const uint32_t written = spec.states.size() == 1 ? spec.states[0] : spec.states[cell];
                    ASSERT_EQ(state_at(chunk, s, cell), written) << "section " << s << " cell " << cell;
                }
                for (size_t cell = 0; cell < kBiomeCells; ++cell) {
                    const uint32_t written = spec.biomes.size() == 1 ? spec.biomes[0] : spec.biomes[cell];
                    ASSERT_EQ(chunk.biomes[s][cell], written);
                }
            }
            // A section whose cells are all equal is kept as one state.
            EXPECT_EQ(chunk.sections[0].kind, form.distinct == 1 ? SectionKind::Uniform : SectionKind::Array);
        }
    }
}

TEST(ChunkDecode, EqualCellsFromAnyPaletteBecomeUniform) {
    SectionSpec spec{std::vector<uint32_t>(kSectionCells, 9), 4, {0}, 0};
    Bytes data;
    section(data, spec);
    const Chunk chunk = decode_ok(chunk_body(0, 0, data), std::nullopt);
    ASSERT_EQ(chunk.sections.size(), 1u);
    EXPECT_EQ(chunk.sections[0].kind, SectionKind::Uniform);
    EXPECT_EQ(chunk.sections[0].uniform, 9);
    EXPECT_TRUE(chunk.sections[0].cells.empty());
}

TEST(ChunkDecode, HeaderSizeAttemptsInOrder) {
    for (int header_values : {2, 1, 3}) {
        Bytes data;
        for (size_t s = 0; s < 24; ++s)
            section(data, SectionSpec{pattern(kSectionCells, 16, 1), 4, pattern(kBiomeCells, 4, 0), 2}, header_values);
        const Chunk chunk = decode_ok(chunk_body(0, 0, data), kOverworld);
        ASSERT_EQ(chunk.sections.size(), 24u) << header_values;
        EXPECT_EQ(state_at(chunk, 23, 4095), pattern(kSectionCells, 16, 1)[4095]);
    }
}

TEST(ChunkDecode, StrictAndLenientPasses) {
    // 24 sections and zero padding: the strict pass refuses, the lenient one delivers.
    Bytes data = uniform_sections(24, 1);
    data.insert(data.end(), {0, 0, 0});
    const Chunk chunk = decode_ok(chunk_body(0, 0, data), kOverworld);
    EXPECT_EQ(chunk.sections.size(), 24u);
    EXPECT_EQ(state_at(chunk, 23, 0), 1);

    // Anything else left over is no padding: every attempt fails, and the first one's
    // error stands.
    data.back() = 0xad;
    EXPECT_EQ(decode_error(chunk_body(0, 0, data), kOverworld), "chunk heeft een onverwacht aantal secties");
    // Only 20 well-formed sections: the first attempt names the short read.
    EXPECT_EQ(decode_error(chunk_body(0, 0, uniform_sections(20, 1)), kOverworld), "pakket is korter dan verwacht");
    // More sections than the dimension has, in every layout: the strict error stays.
    EXPECT_EQ(decode_error(chunk_body(0, 0, uniform_sections(24, 1)), DimensionHeight{0, 0}),
              "chunk heeft een onverwacht aantal secties");
}

// Bodies that other layouts or the lenient pass could read as a wrong chunk (a hole
// and every section above shifted; fewer, longer sections) fail with the first
// attempt's error instead.
TEST(ChunkDecode, MisreadBodiesFailWithTheFirstAttemptsError) {
    // 24 single-state stone sections with 8 zero bytes after section 0's block states.
    Bytes stray_zeros;
    for (size_t s = 0; s < 24; ++s) {
        Bytes one;
        section(one, uniform_section(1, 3));
        if (s == 0) one.insert(one.begin() + 6, 8, 0);
        stray_zeros.insert(stray_zeros.end(), one.begin(), one.end());
    }
    EXPECT_EQ(decode_error(chunk_body(0, 0, stray_zeros), kOverworld), "chunk heeft een onverwacht aantal secties");

    // 300 air sections of 8 bytes read as 240 sections of 10 bytes in the three-value
    // layout; the first layout already read 256 of them.
    EXPECT_EQ(decode_error(chunk_body(0, 0, uniform_sections(300, 0)), std::nullopt), "chunk heeft te veel secties");

    // Faults the later layouts misread as a bad biome container.
    Bytes wide_states = uniform_sections(1, 1);
    wide_states[4] = 64;
    Bytes huge_palette{0x12, 0x34, 0x12, 0x34, 4};
    varint(huge_palette, 0x7fffffff);
    Bytes cut = uniform_sections(6, 1);
    cut.pop_back();  // the sixth section's biome
    const std::pair<Bytes, const char*> cases[] = {
        {wide_states, "ongeldig aantal bits per blok"},
        {huge_palette, "ongeldig aantal in pakket"},
        {cut, "pakket is korter dan verwacht"},
    };
    for (const auto& [data, message] : cases) {
        EXPECT_EQ(decode_error(chunk_body(0, 0, data), kOverworld), message) << message;
        EXPECT_EQ(decode_error(chunk_body(0, 0, data), std::nullopt), message) << message;
    }
}

TEST(ChunkDecode, SectionCountWithoutDimension) {
    EXPECT_EQ(decode_ok(chunk_body(0, 0, uniform_sections(24, 1)), std::nullopt).min_section, -4);
    EXPECT_EQ(decode_ok(chunk_body(0, 0, uniform_sections(16, 1)), std::nullopt).min_section, 0);
    EXPECT_EQ(decode_ok(chunk_body(0, 0, uniform_sections(25, 1)), std::nullopt).min_section, 0);
    EXPECT_EQ(decode_ok(chunk_body(0, 0, uniform_sections(24, 1)), DimensionHeight{-70, 384}).min_section, -5);
    EXPECT_EQ(decode_error(chunk_body(0, 0, {}), std::nullopt), "chunk bevat geen secties");
    EXPECT_EQ(decode_ok(chunk_body(0, 0, uniform_sections(256, 1)), std::nullopt).sections.size(), 256u);
    EXPECT_EQ(decode_error(chunk_body(0, 0, uniform_sections(257, 1)), std::nullopt), "chunk heeft te veel secties");
}

TEST(ChunkDecode, ClampedStatesAndBiomes) {
    SectionSpec direct{pattern(kSectionCells, 2, 0xfffe), 17, {300, 5}, 9};
    direct.biomes = std::vector<uint32_t>(kBiomeCells, 300);
    direct.biomes[1] = 7;
    direct.states[0] = 0x1ffff;
    Bytes data;
    section(data, direct);
    // Palette values: 0xffff, -1 (a negative VarInt) and 12; biome palette 300, -5.
    data.insert(data.end(), {0x12, 0x34, 0x12, 0x34, 4, 3});
    varint(data, 0xffff);
    varint(data, -1);
    varint(data, 12);
    packed(data, pattern(kSectionCells, 3, 0), 4);
    data.insert(data.end(), {2, 2});
    varint(data, 300);
    varint(data, -5);
    // Indexes 2 and 3 lie beyond the two-entry biome palette: they read 0.
    std::vector<uint32_t> biome_indexes(kBiomeCells, 0);
    biome_indexes[1] = 1;
    biome_indexes[2] = 2;
    biome_indexes[3] = 3;
    packed(data, biome_indexes, 2);
    const Chunk chunk = decode_ok(chunk_body(0, 0, data), std::nullopt);
    ASSERT_EQ(chunk.sections.size(), 2u);
    EXPECT_EQ(state_at(chunk, 0, 0), 0xfffe);
    EXPECT_EQ(state_at(chunk, 0, 1), 0xfffe);  // 0xffff
    EXPECT_EQ(chunk.biomes[0][0], 255);
    EXPECT_EQ(chunk.biomes[0][1], 7);
    EXPECT_EQ(state_at(chunk, 1, 0), 0xfffe);
    EXPECT_EQ(state_at(chunk, 1, 1), 0xfffe);
    EXPECT_EQ(state_at(chunk, 1, 2), 12);
    EXPECT_EQ(chunk.biomes[1][0], 255);
    EXPECT_EQ(chunk.biomes[1][1], 0);
    EXPECT_EQ(chunk.biomes[1][2], 0);
    EXPECT_EQ(chunk.biomes[1][3], 0);
}

TEST(ChunkDecode, BadInputGivesItsMessage) {
    // The packet's error is that of the first attempt, which reads two header values:
    // the sections below start with four header bytes.
    auto with_section_bytes = [](std::initializer_list<uint8_t> bytes) {
        Bytes data(4, 0);
        data.insert(data.end(), bytes);
        return chunk_body(0, 0, data);
    };
    Bytes palette_too_long{0, 0, 0, 0, 4};
    varint(palette_too_long, 257);
    Bytes outside_palette{0, 0, 0, 0, 4, 1, 5};
    packed(outside_palette, std::vector<uint32_t>(kSectionCells, 1), 4);
    outside_palette.insert(outside_palette.end(), {0, 0});
    // At 8 bits, each index a byte: one past the two-entry palette, in the last cell.
    Bytes outside_wide_palette{0, 0, 0, 0, 8, 2, 5, 6};
    std::vector<uint32_t> wide_indexes(kSectionCells, 1);
    wide_indexes.back() = 2;
    packed(outside_wide_palette, wide_indexes, 8);
    outside_wide_palette.insert(outside_wide_palette.end(), {0, 0});
    Bytes empty_palette{0, 0, 0, 0, 1, 0};
    packed(empty_palette, std::vector<uint32_t>(kSectionCells, 1), 1);
    empty_palette.insert(empty_palette.end(), {0, 0});
    Bytes biome_palette_too_long{0, 0, 0, 0, 0, 1, 1};
    varint(biome_palette_too_long, 65);

    Bytes too_many_heightmaps;
    be(too_many_heightmaps, 0, 8);
    varint(too_many_heightmaps, 17);
    Bytes too_many_longs;
    be(too_many_longs, 0, 8);
    too_many_longs.insert(too_many_longs.end(), {1, 1});
    varint(too_many_longs, 4097);
    Bytes section_data_too_long;
    be(section_data_too_long, 0, 8);
    section_data_too_long.push_back(0);
    varint(section_data_too_long, 0x800001);
    Bytes section_data_short;
    be(section_data_short, 0, 8);
    section_data_short.push_back(0);
    varint(section_data_short, 100);
    Bytes varint_too_long;
    be(varint_too_long, 0, 8);
    varint_too_long.insert(varint_too_long.end(), {0xff, 0xff, 0xff, 0xff, 0xff, 0x01});
    Bytes varint_cut_short;
    be(varint_cut_short, 0, 8);
    varint_cut_short.push_back(0x80);

    const std::pair<Bytes, const char*> cases[] = {
        {with_section_bytes({33}), "ongeldig aantal bits per blok"},
        {with_section_bytes({0, 1, 33}), "ongeldig aantal bits per bioom"},
        {chunk_body(0, 0, palette_too_long), "ongeldig aantal in pakket"},
        {chunk_body(0, 0, biome_palette_too_long), "ongeldig aantal in pakket"},
        {chunk_body(0, 0, outside_palette), "blok wijst buiten het palet"},
        {chunk_body(0, 0, empty_palette), "blok wijst buiten het palet"},
        {chunk_body(0, 0, outside_wide_palette), "blok wijst buiten het palet"},
        {with_section_bytes({4, 1, 1}), "pakket is korter dan verwacht"},
        {with_section_bytes({0}), "pakket is korter dan verwacht"},
        {{}, "pakket is korter dan verwacht"},
        {{0, 0, 0, 1, 0, 0}, "pakket is korter dan verwacht"},
        {too_many_heightmaps, "ongeldig aantal in pakket"},
        {too_many_longs, "ongeldig aantal in pakket"},
        {section_data_too_long, "ongeldig aantal in pakket"},
        {section_data_short, "pakket is korter dan verwacht"},
        {varint_too_long, "VarInt is te lang"},
        {varint_cut_short, "pakket is korter dan verwacht"},
    };
    for (const auto& [body, message] : cases) EXPECT_EQ(decode_error(body, std::nullopt), message) << message;
}

TEST(ChunkDecode, BlockEntitiesAndLightAfterTheSections) {
    const Bytes compound = {0x0a, 0x08, 0x00, 0x02, 'i', 'd', 0x00, 0x01, 'x', 0x00};
    LightSpec light_spec;
    light_spec.sky_mask = {0b110};  // sections 0 and 1
    light_spec.sky = {Bytes(kLightBytes, 0x21), Bytes(kLightBytes, 0x43)};
    light_spec.empty_block_mask = {0b1000};  // section 2
    const std::vector<BlockEntitySpec> entities = {{0x3f, -60, 7, compound}, {0xa2, 300, 1, {0x00}}};
    const Chunk chunk = decode_ok(chunk_body(-2, 5, uniform_sections(4, 1), entities, light_spec), std::nullopt);
    ASSERT_EQ(chunk.block_entities.size(), 2u);
    EXPECT_EQ(chunk.block_entities[0].x, -32 + 3);
    EXPECT_EQ(chunk.block_entities[0].y, -60);
    EXPECT_EQ(chunk.block_entities[0].z, 80 + 15);
    EXPECT_EQ(chunk.block_entities[0].kind, 7);
    EXPECT_TRUE(chunk.block_entities[0].nbt.is_object());
    EXPECT_EQ(chunk.block_entities[1].x, -32 + 10);
    EXPECT_EQ(chunk.block_entities[1].z, 82);
    EXPECT_EQ(chunk.block_entities[1].y, 300);
    ASSERT_EQ(chunk.light.size(), 4u);
    EXPECT_EQ(chunk.light[0].sky, Bytes(kLightBytes, 0x21));
    EXPECT_EQ(chunk.light[1].sky, Bytes(kLightBytes, 0x43));
    EXPECT_TRUE(chunk.light[2].sky.empty());
    EXPECT_TRUE(chunk.light[2].block.empty());  // zeros, which no array reads as too
    EXPECT_TRUE(chunk.light[3].block.empty());

    // Invalid NBT in the second entry: the chunk comes with the first entry and no light.
    const std::vector<BlockEntitySpec> broken = {{0x00, 1, 1, compound}, {0x00, 2, 1, {0x63}}};
    const Chunk partial = decode_ok(chunk_body(0, 0, uniform_sections(4, 1), broken, light_spec), std::nullopt);
    EXPECT_EQ(partial.block_entities.size(), 1u);
    EXPECT_TRUE(partial.light.empty());
    EXPECT_EQ(partial.sections.size(), 4u);
    // Light cut short: no light either.
    const Chunk unlit = decode_ok(chunk_body(0, 0, uniform_sections(4, 1), {}, std::nullopt), std::nullopt);
    EXPECT_TRUE(unlit.light.empty());
}

TEST(ChunkDecode, PackedValueCounts) {
    // Each container is read with exactly ceil(E / floor(64 / b)) values; one value less
    // is a short read, one more is left over for the strict pass to refuse.
    const std::pair<unsigned, size_t> block_cases[] = {{4, 256}, {5, 342}, {15, 1024}, {8, 512}, {32, 2048}};
    for (const auto& [bits, longs] : block_cases) {
        Bytes data{0, 0, 0, 0, static_cast<uint8_t>(bits)};
        if (bits <= 8) data.insert(data.end(), {1, 0});
        data.resize(data.size() + longs * 8, 0);
        data.insert(data.end(), {0, 0});
        EXPECT_TRUE(chunk_decode_packet(chunk_body(0, 0, data), DimensionHeight{0, 16}).ok()) << bits;
        // Without a dimension the first layout takes the whole data as one section only
        // when the container used up exactly its values.
        EXPECT_EQ(decode_ok(chunk_body(0, 0, data), std::nullopt).sections.size(), 1u) << bits;
    }
    const std::pair<unsigned, size_t> biome_cases[] = {{1, 1}, {3, 4}, {4, 4}, {6, 7}};
    for (const auto& [bits, longs] : biome_cases) {
        Bytes data{0, 0, 0, 0, 0, 1, static_cast<uint8_t>(bits)};
        if (bits <= 3) data.insert(data.end(), {1, 0});
        data.resize(data.size() + longs * 8, 0);
        EXPECT_TRUE(chunk_decode_packet(chunk_body(0, 0, data), DimensionHeight{0, 16}).ok()) << bits;
        EXPECT_EQ(decode_ok(chunk_body(0, 0, data), std::nullopt).sections.size(), 1u) << bits;
    }
}

// Arrays that read the same as none (sky 15 everywhere, block light 0 everywhere) are
// kept as none, also over an array the entry held before; every other array is kept.
TEST(LightData, ArraysReadingAsNoneAreKeptAsNone) {
    std::vector<SectionLight> light(4);
    for (SectionLight& entry : light) {
        entry.sky.assign(kLightBytes, 0x12);
        entry.block.assign(kLightBytes, 0x34);
    }
    Bytes almost_full(kLightBytes, 0xFF);
    almost_full[kLightBytes - 1] = 0xEF;
    LightSpec spec;
    spec.sky_mask = {0b0110};        // sections 0 and 1
    spec.sky = {Bytes(kLightBytes, 0xFF), almost_full};
    spec.empty_sky_mask = {0b1000};  // section 2: dark, which is not what none reads
    spec.block_mask = {0b0010};      // section 0
    spec.block = {Bytes(kLightBytes, 0)};
    spec.empty_block_mask = {0b1100};  // sections 1 and 2
    Bytes body;
    write_light(body, spec);
    PacketReader reader = packet_reader(body);
    ASSERT_TRUE(chunk_read_light_data(reader, light, 4).ok());
    EXPECT_TRUE(light[0].sky.empty());
    EXPECT_EQ(light[1].sky, almost_full);
    EXPECT_EQ(light[2].sky, Bytes(kLightBytes, 0));
    EXPECT_EQ(light[3].sky, Bytes(kLightBytes, 0x12));
    EXPECT_TRUE(light[0].block.empty());
    EXPECT_TRUE(light[1].block.empty());
    EXPECT_TRUE(light[2].block.empty());
    EXPECT_EQ(light[3].block, Bytes(kLightBytes, 0x34));
}

TEST(LightData, MaskBitsMatchArraysInOrder) {
    std::vector<SectionLight> light(3);
    light[0].sky.assign(kLightBytes, 0x11);
    light[1].sky.assign(kLightBytes, 0x22);
    light[2].sky.assign(kLightBytes, 0x33);
    LightSpec spec;
    // Bit 0 (below the chunk) takes the first array unused; bit 1's array has the wrong
    // length and is used up; bit 3 gets the third array; bit 4 (above) takes the fourth.
    spec.sky_mask = {0b11011};
    spec.sky = {Bytes(kLightBytes, 0xaa), Bytes(1024, 0xbb), Bytes(kLightBytes, 0xcc), Bytes(kLightBytes, 0xdd)};
    spec.block_mask = {0b100};
    spec.empty_block_mask = {0b10110};  // bit 2 takes an array, not zeros; bit 1 gets zeros
    Bytes body;
    write_light(body, spec);
    PacketReader reader = packet_reader(body);
    ASSERT_TRUE(chunk_read_light_data(reader, light, 3).ok());
    EXPECT_EQ(reader.remaining, 0u);
    EXPECT_EQ(light[0].sky, Bytes(kLightBytes, 0x11));
    EXPECT_EQ(light[1].sky, Bytes(kLightBytes, 0x22));
    EXPECT_EQ(light[2].sky, Bytes(kLightBytes, 0xcc));
    EXPECT_TRUE(light[0].block.empty());  // zeros, which no array reads as too
    EXPECT_TRUE(light[1].block.empty());  // its mask bit is set but no array is left
    EXPECT_TRUE(light[2].block.empty());

    // The list follows the section count: extra entries go, missing ones come empty.
    std::vector<SectionLight> longer(5);
    longer[4].sky.assign(kLightBytes, 1);
    Bytes nothing;
    write_light(nothing, LightSpec{});
    reader = packet_reader(nothing);
    ASSERT_TRUE(chunk_read_light_data(reader, longer, 2).ok());
    EXPECT_EQ(longer.size(), 2u);

    // Masks wider than 64 sections reach the bits above 63.
    std::vector<SectionLight> tall;
    LightSpec wide;
    wide.sky_mask = {0, 1};  // bit 64: section 63
    wide.sky = {Bytes(kLightBytes, 0x5a)};
    Bytes wide_body;
    write_light(wide_body, wide);
    reader = packet_reader(wide_body);
    ASSERT_TRUE(chunk_read_light_data(reader, tall, 100).ok());
    EXPECT_EQ(tall[63].sky, Bytes(kLightBytes, 0x5a));
    EXPECT_TRUE(tall[62].sky.empty());
}

TEST(LightData, ErrorsKeepWhatWasReplaced) {
    std::vector<SectionLight> light(2);
    LightSpec spec;
    spec.sky_mask = {0b10};
    spec.sky = {Bytes(kLightBytes, 0x77)};
    Bytes body;
    write_light(body, spec);
    body.resize(body.size() - 1);  // the block arrays' count is missing
    PacketReader reader = packet_reader(body);
    const auto result = chunk_read_light_data(reader, light, 2);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "pakket is korter dan verwacht");
    EXPECT_EQ(light[0].sky, Bytes(kLightBytes, 0x77));

    const std::pair<Bytes, const char*> cases[] = {
        {{65}, "ongeldig aantal in pakket"},
        {{1, 0, 0, 0}, "pakket is korter dan verwacht"},
        {{0, 0, 0, 0, 0x81, 0x20}, "ongeldig aantal in pakket"},  // 4097 arrays
        {{0, 0, 0, 0, 1, 0x81, 0x10}, "ongeldig aantal in pakket"},  // an array of 2049 bytes
        {{0, 0, 0, 0, 1, 0x80, 0x10}, "pakket is korter dan verwacht"},
        {{0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff}, "VarInt is te lang"},
    };
    for (const auto& [bytes, message] : cases) {
        std::vector<SectionLight> list;
        reader = packet_reader(bytes);
        const auto failed = chunk_read_light_data(reader, list, 2);
        ASSERT_FALSE(failed.ok()) << message;
        EXPECT_EQ(failed.error().message, message);
    }
}

}  // namespace
