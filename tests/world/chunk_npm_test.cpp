/*
 * Checks the chunk decoder against chunks written by a Node script. The script's JSON gives, for
 * each case, the encoded sections, the light arrays and the values expected back as hex strings.
 * The test wraps the encoded parts in a packet body, decodes it, moves the chunk into a World and
 * reads blocks, light and biomes through the world's getters, so both decoding and coordinate
 * lookup must agree with the script.
 */
#include <gtest/gtest.h>

#include "chunk_body_writer.h"
#include "support/platform_skip.h"
#include "support/reference_run.h"
#include "support/test_paths.h"
#include "world/chunk_decode.h"
#include "world/world.h"

namespace {

using chunk_writer::Bytes;

// Expects 0-9 or lowercase a-f and does not check: 'b' gives 98 - 97 + 10 = 11.
uint32_t hex_digit(char c) { return static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10); }

// The index counts values, not characters: index 2 with 4 digits reads characters 8 to 11, the
// first being the most significant.
uint32_t hex_at(const std::string& text, size_t index, size_t digits) {
    uint32_t value = 0;
    for (size_t i = 0; i < digits; ++i) value = value << 4 | hex_digit(text[index * digits + i]);
    return value;
}

// prismarine-chunk keeps a light array as 64-bit values with the first nibble in the
// lowest bits and writes each value big-endian; the packet (and our decoder) has the
// first nibble in the low half of the first byte. Reversing each 8-byte group turns
// one into the other.
Bytes light_array_from_prismarine(std::string_view hex) {
    Bytes bytes = bytes_from_hex(hex);
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) std::reverse(bytes.begin() + i, bytes.begin() + i + 8);
    return bytes;
}

TEST(ChunkNpm, DecodesWhatPrismarineChunkWrites) {
    ZARN_SKIP_ON_WINDOWS("starts node");
    ZARN_SKIP_WITHOUT_NPM_PEERS();
    const Result<JsonValue> cases = reference_json("node " + test_source_path("/tests/tools/chunk_npm.js") + " 2>&1");
    ASSERT_TRUE(cases.ok()) << cases.error().message;
    const JsonArray* list = cases->as_array();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 4u);
    for (const JsonValue& c : *list) {
        const std::string what(c["what"].string_or(""));
        SCOPED_TRACE(what);
        const DimensionHeight dimension{static_cast<int32_t>(c["min_y"].number_or(0)),
                                        static_cast<int32_t>(c["height"].number_or(0))};
        chunk_writer::LightSpec light;
        // One flag per 16-block section plus one below and one above the world, so a height of 384
        // gives 26 and flag 0 lies under min_y.
        std::vector<bool> lit(static_cast<size_t>(dimension.height / 16) + 2, false);
        for (const JsonValue& index : *c["light_mask"].as_array()) {
            const size_t bit = static_cast<size_t>(index.number_or(0));
            // Allocated at the first lit section, so a case without light keeps both masks empty.
            if (light.sky_mask.empty()) light.sky_mask.assign(1 + lit.size() / 64, 0);
            light.sky_mask[bit >> 6] |= uint64_t{1} << (bit & 63);
            lit[bit] = true;
        }
        light.block_mask = light.sky_mask;
        for (const JsonValue& array : *c["sky_arrays"].as_array())
            light.sky.push_back(light_array_from_prismarine(array.string_or("")));
        for (const JsonValue& array : *c["block_arrays"].as_array())
            light.block.push_back(light_array_from_prismarine(array.string_or("")));

        const Bytes body = chunk_writer::chunk_body(-7, 11, bytes_from_hex(c["sections"].string_or("")), {}, light);
        auto decoded = chunk_decode_packet(body, dimension);
        ASSERT_TRUE(decoded.ok()) << decoded.error().message;
        Chunk chunk = std::move(decoded).value();
        // Without a dimension the same body decodes alike (the first layout fits).
        auto without = chunk_decode_packet(body, std::nullopt);
        ASSERT_TRUE(without.ok());
        // Must come before the chunk is moved into the world below.
        EXPECT_EQ(without->sections.size(), chunk.sections.size());

        auto [sender, receiver] = channel_new<MeshJob>();
        World world = world_new(std::make_shared<BlockStateTable>(block_table_fallback()), sender);
        world_insert_chunk(world, std::move(chunk));
        const std::string& states = *c["states"].as_string();
        const std::string& sky = *c["sky"].as_string();
        const std::string& block = *c["block"].as_string();
        const std::string& biomes = *c["biomes"].as_string();
        // Counts blocks with x fastest, then z, then y, the order of the strings: x 3, z 2, one
        // layer up is 256 + 32 + 3 = 291.
        size_t index = 0;
        for (int32_t y = dimension.min_y; y < dimension.min_y + dimension.height; ++y) {
            // The + 1 skips the flag below the world: 20 blocks above min_y is section 1, flag 2.
            const bool has_light = lit[static_cast<size_t>(((y - dimension.min_y) >> 4) + 1)];
            for (int32_t z = 0; z < 16; ++z) {
                for (int32_t x = 0; x < 16; ++x, ++index) {
                    const int32_t wx = -7 * 16 + x, wz = 11 * 16 + z;
                    ASSERT_EQ(world_get_block(world, wx, y, wz), hex_at(states, index, 4)) << x << " " << y << " " << z;
                    // prismarine-chunk reads 0 where it has no array; the packet leaves such
                    // sections without arrays, which read sky 15 and block 0.
                    const uint32_t want = has_light ? hex_at(sky, index, 1) << 4 | hex_at(block, index, 1) : 0xF0;
                    // Sky light fills the high nibble and block light the low one: sky 12 with
                    // block 3 is 0xC3.
                    ASSERT_EQ(world_get_light(world, wx, y, wz), want) << x << " " << y << " " << z;
                }
            }
        }
        const size_t sections = static_cast<size_t>(dimension.height / 16);
        for (size_t s = 0; s < sections; ++s)
            for (size_t cell = 0; cell < kBiomeCells; ++cell) {
                // A cell number packs x in its low two bits, z in the next two and y above them.
                // Cell 27 is x 3, z 2, y 1, so the lookup is at offsets 12, 8 and 4, the cell's
                // lowest corner.
                const int32_t x = static_cast<int32_t>(cell & 3) * 4, z = static_cast<int32_t>((cell >> 2) & 3) * 4;
                const int32_t y = dimension.min_y + static_cast<int32_t>(s) * 16 + static_cast<int32_t>(cell >> 4) * 4;
                ASSERT_EQ(world_get_biome(world, -7 * 16 + x, y, 11 * 16 + z), hex_at(biomes, s * kBiomeCells + cell, 2))
                    << "section " << s << " cell " << cell;
            }
    }
}

}  // namespace
