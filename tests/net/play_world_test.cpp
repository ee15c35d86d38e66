// Block, section and time updates: the packing of positions and the fallbacks of the
// time packet.
#include "net/play_world.h"

#include <gtest/gtest.h>

#include "play_test_bytes.h"

namespace {

// The 64-bit form of TestBytes::varint, up to ten bytes long. Here too the value is made unsigned
// first, so that the loop ends for negative input.
void varlong(TestBytes& b, int64_t v) {
    uint64_t bits = static_cast<uint64_t>(v);
    while (bits >= 0x80) {
        b.u8(static_cast<uint8_t>(bits | 0x80));
        bits >>= 7;
    }
    b.u8(static_cast<uint8_t>(bits));
}

// Packs x into the top 26 bits, z into the next 26 and y into the low 12, together exactly 64. The
// masks cut a negative number to its two's complement in that width, so -1 in all three fields
// sets every bit.
uint64_t pack_block(int64_t x, int64_t y, int64_t z) {
    return (static_cast<uint64_t>(x) & 0x3FFFFFF) << 38 | (static_cast<uint64_t>(z) & 0x3FFFFFF) << 12 |
           (static_cast<uint64_t>(y) & 0xFFF);
}

// A section position divides the 64 bits differently: 22 for x, 22 for z and 20 for y, with y
// lowest again.
uint64_t pack_section(int64_t x, int64_t y, int64_t z) {
    return (static_cast<uint64_t>(x) & 0x3FFFFF) << 42 | (static_cast<uint64_t>(z) & 0x3FFFFF) << 20 |
           (static_cast<uint64_t>(y) & 0xFFFFF);
}

}  // namespace

TEST(PlayWorldBlock, UnpacksEverySignedFieldAtItsLimits) {
    struct Case {
        int32_t x, y, z, state;
    };
    // The limits are those of the field widths: -2^25 to 2^25 - 1 for x and z, -2048 to 2047 for
    // y. The neighbouring fields are given opposite extremes, so a bit that leaks from one into
    // another changes the result.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{-1, -1, -1, 1}, Case{-33554432, -2048, 33554431, 35722},
                          Case{33554431, 2047, -33554432, 9}, Case{-30000000 / 16, -64, 29999999, 0x7FFFFFFF}}) {
        TestBytes b;
        b.i64(static_cast<int64_t>(pack_block(c.x, c.y, c.z))).varint(c.state);
        Result<BlockChange> change = decode_block_update(b.bytes);
        ASSERT_TRUE(change) << change.error().message;
        // Depends on sign extension when unpacking: without it an x of -1 would come back as
        // 67108863.
        EXPECT_EQ(change.value(), (BlockChange{c.x, c.y, c.z, c.state}));
    }
}

TEST(PlayWorldBlock, ShortBodiesFail) {
    TestBytes b;
    // A full position with no state behind it. The seven bytes below fail earlier, inside the
    // position, and with another message.
    b.i64(1);
    Result<BlockChange> no_state = decode_block_update(b.bytes);
    ASSERT_FALSE(no_state);
    EXPECT_EQ(no_state.error().message, "failed to fill whole buffer");
    std::vector<uint8_t> seven(7, 0);
    Result<BlockChange> short_position = decode_block_update(seven);
    ASSERT_FALSE(short_position);
    EXPECT_EQ(short_position.error().message, "pakket is korter dan verwacht");
}

TEST(PlayWorldSection, EntriesLandInTheirSection) {
    TestBytes b;
    // Section (-1, 0, 2) has its lowest corner at block (-16, 0, 32), the base for the three
    // entries.
    b.i64(static_cast<int64_t>(pack_section(-1, 0, 2))).varint(3);
    // An entry holds the state above twelve bits of position: x, z and y within the section, four
    // bits each. Here x 3, z 5 and y 7 give block (-16 + 3, 0 + 7, 32 + 5), which is (-13, 7, 37)
    // with state 9.
    varlong(b, (int64_t{9} << 12) + (3 << 8) + (5 << 4) + 7);
    // A state id past 2^19 needs more than a VarInt's worth of entry bits.
    varlong(b, (int64_t{0x7FFFFFFF} << 12) + 0xFFF);
    // The zero entry is valid: state 0 at the corner of the section.
    varlong(b, 0);
    Result<std::vector<BlockChange>> changes = decode_section_blocks_update(b.bytes);
    ASSERT_TRUE(changes) << changes.error().message;
    ASSERT_EQ(changes->size(), 3u);
    EXPECT_EQ((*changes)[0], (BlockChange{-13, 7, 37, 9}));
    EXPECT_EQ((*changes)[1], (BlockChange{-1, 15, 47, 0x7FFFFFFF}));
    EXPECT_EQ((*changes)[2], (BlockChange{-16, 0, 32, 0}));
}

TEST(PlayWorldSection, ExtremeSectionPositions) {
    struct Case {
        int32_t x, y, z;
    };
    // The extremes of 22 bits for x and z and of 20 bits for y. Times 16 they still fit in an
    // int32_t.
    for (const Case& c : {Case{-2097152, -524288, 2097151}, Case{2097151, 524287, -2097152}, Case{-4, -4, -1}}) {
        TestBytes b;
        b.i64(static_cast<int64_t>(pack_section(c.x, c.y, c.z))).varint(1);
        // 0x123 reads as x 1, z 2 and y 3; the expected block below lists them as x, y, z.
        varlong(b, (int64_t{5} << 12) + 0x123);
        Result<std::vector<BlockChange>> changes = decode_section_blocks_update(b.bytes);
        ASSERT_TRUE(changes) << changes.error().message;
        ASSERT_EQ(changes->size(), 1u);
        EXPECT_EQ((*changes)[0], (BlockChange{c.x * 16 + 1, c.y * 16 + 3, c.z * 16 + 2, 5}));
    }
}

TEST(PlayWorldSection, CountsAndTruncation) {
    TestBytes over;
    // One more than the 4096 positions that three four-bit coordinates can name.
    over.i64(0).varint(4097);
    Result<std::vector<BlockChange>> too_many = decode_section_blocks_update(over.bytes);
    ASSERT_FALSE(too_many);
    EXPECT_EQ(too_many.error().message, "ongeldig aantal in pakket");

    // The full count with only one entry behind it: an error, not a 4096-entry list.
    TestBytes short_list;
    short_list.i64(0).varint(4096).varint(1);
    Result<std::vector<BlockChange>> cut = decode_section_blocks_update(short_list.bytes);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().message, "pakket is korter dan verwacht");

    TestBytes empty;
    // Zero entries make a valid packet with an empty list.
    empty.i64(0).varint(0);
    Result<std::vector<BlockChange>> none = decode_section_blocks_update(empty.bytes);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(PlayWorldTime, SingleTimeFormWhenExactlyNineBytesFollow) {
    // The length alone selects this form, so the ninth byte may hold any of these values without
    // changing the result. A decoder that took it for part of a clock would give something else.
    for (uint8_t ninth : {0, 1, 255}) {
        TestBytes b;
        // The first number is the age, which is not returned. The second is the time and keeps its
        // sign; the rate is then 1.
        b.i64(100).i64(-6000).u8(ninth);
        std::optional<WorldTime> time = decode_time_update(b.bytes);
        ASSERT_TRUE(time);
        EXPECT_EQ(time->time, -6000);
        EXPECT_EQ(time->rate, 1.0f);
    }
}

TEST(PlayWorldTime, FirstClockCountsAndEveryFailureGivesNothing) {
    TestBytes two;
    // Behind the age comes the number of clocks. A clock is an id, a time as a varlong and two
    // floats, of which the second is the rate: hence 3.0 and not 0.5 below. The second clock, with
    // time 5 and rate 9, must not take over.
    two.i64(100).varint(2).varint(0);
    varlong(two, 123456789012);
    two.f32(0.5f).f32(3.0f).varint(1);
    varlong(two, 5);
    two.f32(0).f32(9);
    std::optional<WorldTime> time = decode_time_update(two.bytes);
    ASSERT_TRUE(time);
    EXPECT_EQ(time->time, 123456789012);
    EXPECT_EQ(time->rate, 3.0f);

    TestBytes none;
    // With no clock there is no time to give, so the result is empty rather than zero.
    none.i64(1).varint(0);
    EXPECT_FALSE(decode_time_update(none.bytes));
    TestBytes over;
    // A complete clock follows the count, so it is the count of 65 that is refused here and not
    // the clock.
    over.i64(1).varint(65).varint(0);
    varlong(over, 5);
    over.f32(0).f32(1);
    EXPECT_FALSE(decode_time_update(over.bytes));
    // Cut anywhere inside the first clock (nine bytes after the age read as the
    // older single-time form instead).
    for (size_t cut = 0; cut < 8 + 1 + 1 + 5 + 8; ++cut) {
        if (cut == 8 + 9) continue;
        std::vector<uint8_t> body(two.bytes.begin(), two.bytes.begin() + static_cast<long>(cut));
        EXPECT_FALSE(decode_time_update(body)) << cut;
    }
}
