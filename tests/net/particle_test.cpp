/*
 * Feeds hand-built packet bytes to the particle decoder and checks the name, the options kept, the
 * error and how many bytes were used. particle_rows is the shared table: one test decodes each row
 * whole with an extra byte behind it, another decodes each shorter prefix of the same rows, so a
 * new row is covered both ways. Further tests take ids past the list, errors from the reader, the
 * item reader by itself and the debug text.
 */
#include "net/particle.h"
#include "cli/event_debug_form.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "play_test_bytes.h"

namespace {
namespace particle_test {

using Options = ParticleOptions;

// A byte after the particle that must stay unread.
constexpr uint8_t kSentinel = 0xAB;

// One particle as sent and as it should come back. The body must end exactly where the particle
// ends: a surplus byte would break the check on the sentinel and let the longest truncated prefix
// decode.
struct ParticleRow {
    const char* what;
    TestBytes body;  // id and options
    const char* name;
    Options options;
};

// Built anew on each call, so a test may change its rows without touching another test's.
std::vector<ParticleRow> particle_rows() {
    std::vector<ParticleRow> rows;
    auto add = [&rows](const char* what, TestBytes body, const char* name, Options options) {
        rows.push_back({what, std::move(body), name, std::move(options)});
    };
    // Ids 0 and 127 are the two ends of the list. A negative id is not an error: it falls back to
    // entry 0.
    add("first id", TestBytes{}.varint(0), "angry_villager", {});
    add("negative id means the first", TestBytes{}.varint(-5), "angry_villager", {});
    add("last id", TestBytes{}.varint(127), "sulfur_cube_goo", {});
    add("plain type reads nothing", TestBytes{}.varint(39), "flame", {});

    // The block state is kept modulo 65536: 70000 - 65536 = 4464, and -1 further down becomes
    // 65535.
    add("block state cut to 16 bits", TestBytes{}.varint(1).varint(70000), "block", {Options::Block{4464}});
    add("block_marker", TestBytes{}.varint(2).varint(9), "block_marker", {Options::Block{9}});
    add("falling_dust", TestBytes{}.varint(36).varint(1), "falling_dust", {Options::Block{1}});
    add("dust_pillar", TestBytes{}.varint(121).varint(65535), "dust_pillar", {Options::Block{65535}});
    add("block_crumble", TestBytes{}.varint(125).varint(-1), "block_crumble", {Options::Block{65535}});

    add("dust", TestBytes{}.varint(21).i32(0xFF0000).f32(1.5f), "dust", {Options::Dust{0xFF0000, 1.5f}});
    // Both colours and the scale are read, but only the first colour is kept. The second must
    // still be consumed, or its bytes would be taken for the scale.
    add("dust transition keeps the first colour",
        TestBytes{}.varint(22).i32(0x112233).i32(0x445566).f32(2.0f), "dust_color_transition",
        {Options::Dust{0x112233, 2.0f}});

    // Colours are signed 32-bit values, so one with all bits set is -1.
    add("flash", TestBytes{}.varint(52).i32(-1), "flash", {Options::Color{-1}});
    add("entity_effect", TestBytes{}.varint(28).i32(0x7F00FF00), "entity_effect", {Options::Color{0x7F00FF00}});
    add("tinted_leaves", TestBytes{}.varint(46).i32(0x00AA00), "tinted_leaves", {Options::Color{0x00AA00}});
    add("effect drops the power", TestBytes{}.varint(23).i32(5).f32(0.25f), "effect", {Options::Color{5}});
    add("instant_effect drops the power", TestBytes{}.varint(56).i32(6).f32(1.0f), "instant_effect",
        {Options::Color{6}});
    // Three doubles, the colour, then a VarInt; the colour alone is kept. 300 takes two VarInt
    // bytes, so a reader that skipped a single byte there would leave one unread.
    add("trail keeps the colour", TestBytes{}.varint(59).f64(1.5).f64(-64).f64(1e9).i32(0x123456).varint(300),
        "trail", {Options::Color{0x123456}});

    // After the item id come the count, the number of added components and the number of removed
    // ones. Only the id, 812, is kept.
    add("item with an empty patch", TestBytes{}.varint(57).varint(812).varint(1).varint(0).varint(0), "item",
        {Options::Item{812}});
    // Two removals follow the counts, types 4 and 300. They have no value behind them, so reading
    // the two ids is enough to reach the end.
    add("item whose patch only removes", TestBytes{}.varint(57).varint(7).varint(64).varint(0).varint(2).varint(4).varint(300),
        "item", {Options::Item{7}});

    // From here on the options are read and then dropped: the expected value is the empty one, and
    // only the sentinel shows that the right number of bytes was taken.
    add("geyser", TestBytes{}.varint(7).i32(1), "geyser", {});
    add("geyser_plume", TestBytes{}.varint(10).i32(1), "geyser_plume", {});
    add("sculk_charge", TestBytes{}.varint(48).f32(0.5f), "sculk_charge", {});
    add("dragon_breath", TestBytes{}.varint(15).f32(1.0f), "dragon_breath", {});
    add("geyser_base", TestBytes{}.varint(8).i32(1).i32(2), "geyser_base", {});
    add("geyser_poof", TestBytes{}.varint(9).i32(1).i32(2), "geyser_poof", {});
    add("shriek", TestBytes{}.varint(115).varint(200), "shriek", {});
    // The first VarInt picks the kind of source: 0 is followed by a packed 64-bit position, 1 in
    // the next row by an entity id and a float. Both end with one more VarInt.
    add("vibration from a block", TestBytes{}.varint(58).varint(0).i64(0x0123456789ABCDEF).varint(20),
        "vibration", {});
    add("vibration from an entity", TestBytes{}.varint(58).varint(1).varint(300).f32(1.62f).varint(20),
        "vibration", {});
    return rows;
}

// Reading too little leaves more than one byte over; reading too much eats the sentinel. Either
// way the count of remaining bytes is no longer 1.
TEST(Particle, ReadsEachLayoutExactly) {
    for (ParticleRow& row : particle_rows()) {
        TestBytes bytes = row.body;
        bytes.u8(kSentinel);
        PacketReader reader = packet_reader(bytes.bytes);
        Result<ParticleData> particle = particle_from_id(reader);
        ASSERT_TRUE(particle.ok()) << row.what << ": " << particle.error().message;
        EXPECT_EQ(particle->name, row.name) << row.what;
        EXPECT_EQ(particle->options, row.options)
            << row.what << ": " << particle_options_debug_format(particle->options);
        // An assertion rather than an expectation, because the next line reads through the
        // position and needs a byte to be there.
        ASSERT_EQ(reader.remaining, 1u) << row.what;
        EXPECT_EQ(*reader.position, kSentinel) << row.what;
    }
}

// Options cut short anywhere fail the whole particle; nothing partial comes back.
TEST(Particle, EveryTruncationFails) {
    for (const ParticleRow& row : particle_rows()) {
        const std::vector<uint8_t>& full = row.body.bytes;
        // Runs from the empty input up to one byte short. The dust row is 1 + 4 + 4 = 9 bytes, so
        // it is cut to 0 up to 8 bytes.
        for (size_t length = 0; length < full.size(); length++) {
            PacketReader reader = packet_reader(std::span(full.data(), length));
            Result<ParticleData> particle = particle_from_id(reader);
            EXPECT_FALSE(particle.ok()) << row.what << " cut to " << length << " bytes";
        }
    }
}

// 128 is the first id past the list. Such an id still succeeds, with an empty name and no options;
// since its layout is unknown, the four bytes behind it stay unread whatever the width of the id
// itself.
TEST(Particle, IdPastTheListReadsNothingMore) {
    for (int32_t id : {128, 129, 5000, INT32_MAX}) {
        TestBytes bytes;
        bytes.varint(id).i32(0x01020304);
        PacketReader reader = packet_reader(bytes.bytes);
        Result<ParticleData> particle = particle_from_id(reader);
        ASSERT_TRUE(particle.ok()) << id;
        EXPECT_EQ(particle->name, "") << id;
        EXPECT_EQ(particle->options, Options{}) << id;
        EXPECT_EQ(reader.remaining, 4u) << id;
    }
}

TEST(Particle, ReaderErrorsPassUpUnchanged) {
    struct Row {
        const char* what;
        TestBytes body;
        ErrorKind kind;
        const char* message;
    };
    // The kind depends on which read runs short: a cut VarInt gives UnexpectedEof, a cut
    // fixed-width colour gives InvalidData. The row with 4097 removals holds none of them, so its
    // message also proves that the count is refused before the first entry is read.
    const Row rows[] = {
        {"id cut short", TestBytes{}.u8(0x80), ErrorKind::UnexpectedEof, "failed to fill whole buffer"},
        {"id too long", TestBytes{}.u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF), ErrorKind::InvalidData,
         "VarInt is te lang"},
        {"colour cut short", TestBytes{}.varint(52).u8(1).u8(2), ErrorKind::InvalidData,
         "pakket is korter dan verwacht"},
        {"block state cut short", TestBytes{}.varint(1).u8(0x80), ErrorKind::UnexpectedEof,
         "failed to fill whole buffer"},
        {"item patch with too many removals", TestBytes{}.varint(57).varint(1).varint(1).varint(0).varint(4097),
         ErrorKind::InvalidData, "ongeldig aantal in pakket"},
        {"item patch with a negative count", TestBytes{}.varint(57).varint(1).varint(1).varint(-1).varint(0),
         ErrorKind::InvalidData, "ongeldig aantal in pakket"},
        {"item patch that adds an unreadable component",
         TestBytes{}.varint(57).varint(1).varint(1).varint(1).varint(0).varint(8), ErrorKind::InvalidData,
         "onbekend voorwerp-onderdeel 8"},
    };
    for (const Row& row : rows) {
        PacketReader reader = packet_reader(row.body.bytes);
        Result<ParticleData> particle = particle_from_id(reader);
        ASSERT_FALSE(particle.ok()) << row.what;
        EXPECT_EQ(particle.error().kind, row.kind) << row.what;
        EXPECT_EQ(particle.error().message, row.message) << row.what;
    }
}

// Calls the item reader without a particle id in front. The bytes are item 1234, count 300, no
// added components and one removed, type 99; the sentinel shows that all of it was used.
TEST(Particle, ItemReaderKeepsTheIdAndConsumesTheStack) {
    TestBytes bytes;
    bytes.varint(1234).varint(300).varint(0).varint(1).varint(99).u8(kSentinel);
    PacketReader reader = packet_reader(bytes.bytes);
    Result<int32_t> item = read_particle_item(reader);
    ASSERT_TRUE(item.ok()) << item.error().message;
    EXPECT_EQ(*item, 1234);
    ASSERT_EQ(reader.remaining, 1u);
    EXPECT_EQ(*reader.position, kSentinel);
}

TEST(ParticleDebugFormat, Variants) {
    struct Row {
        Options options;
        const char* text;
    };
    // The scale is printed as the shortest text that gives the same float, with at least one
    // decimal (1.0) and the sign of zero kept. Very large and very small values switch to an
    // exponent: 1e-4 is still written out, 3e-5 is not.
    const Row rows[] = {
        {{}, "None"},
        {{Options::Block{4464}}, "Block(4464)"},
        {{Options::Color{-1}}, "Color(-1)"},
        {{Options::Item{812}}, "Item(812)"},
        {{Options::Dust{16711680, 1.0f}}, "Dust { color: 16711680, scale: 1.0 }"},
        {{Options::Dust{-16777216, 0.1f}}, "Dust { color: -16777216, scale: 0.1 }"},
        {{Options::Dust{0, 2.5f}}, "Dust { color: 0, scale: 2.5 }"},
        {{Options::Dust{0, -0.0f}}, "Dust { color: 0, scale: -0.0 }"},
        {{Options::Dust{0, 1e20f}}, "Dust { color: 0, scale: 1e20 }"},
        {{Options::Dust{0, 3e-5f}}, "Dust { color: 0, scale: 3e-5 }"},
        {{Options::Dust{0, 1e-4f}}, "Dust { color: 0, scale: 0.0001 }"},
    };
    for (const Row& row : rows) EXPECT_EQ(particle_options_debug_format(row.options), row.text);
}

}  // namespace particle_test
}  // namespace
