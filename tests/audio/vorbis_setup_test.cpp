// Codebook trees from code lengths, and the lookup-value count.
#include "audio/vorbis_setup.h"
#include "vorbis_setup_fixture.h"

#include <gtest/gtest.h>

namespace {

Codebook book_of(const SetupFixture& fixture) {
    const Bytes packet = fixture.packet();
    BitReader bits{std::span<const uint8_t>(packet).subspan(7)};
    auto setup = vorbis_read_setup(bits, fixture.channels);
    EXPECT_TRUE(setup.has_value());
    return setup ? setup->codebooks.at(0) : Codebook{};
}

// Vectors are made on a book's first use; these tests look at them before any.
Codebook built_book_of(const SetupFixture& fixture) {
    Codebook book = book_of(fixture);
    vorbis_build_book(book);
    return book;
}

struct Decoded {
    int32_t entry;
    uint64_t bits_used;
};

Decoded decode(const Codebook& book, const Bytes& bytes) {
    BitReader reader{bytes};
    const int32_t entry = vorbis_decode_entry(book, reader);
    return {entry, reader.position};
}

TEST(VorbisCodebook, UnderspecifiedCodeLeavesAnAbsentBranch) {
    SetupFixture fixture;
    fixture.lengths = {1, 2};
    const Codebook book = book_of(fixture);
    // Codewords are read most significant bit first: entry 0 is "0", entry 1 is "10".
    EXPECT_EQ(decode(book, {0b0}).entry, 0);
    EXPECT_EQ(decode(book, {0b0}).bits_used, 1u);
    EXPECT_EQ(decode(book, {0b01}).entry, 1);
    EXPECT_EQ(decode(book, {0b01}).bits_used, 2u);
    EXPECT_EQ(decode(book, {0b11}).entry, -1);  // "11" is free
}

TEST(VorbisCodebook, SingleUsedEntryDecodesFromOneBitOfEitherValue) {
    SetupFixture fixture;
    fixture.lengths = {0, 3, 0};
    const Codebook book = book_of(fixture);
    for (uint8_t byte : {0x00, 0x01}) {
        const Decoded d = decode(book, {byte});
        EXPECT_EQ(d.entry, 1);
        EXPECT_EQ(d.bits_used, 1u);
    }
}

TEST(VorbisCodebook, CodesLongerThanTheShortcutAndPacketEnds) {
    // Lengths 1, 2, ..., 12, 12: a complete code whose longest words pass the
    // first-bits table and go on in the tree.
    SetupFixture fixture;
    fixture.lengths.clear();
    for (uint8_t l = 1; l <= 12; ++l) fixture.lengths.push_back(l);
    fixture.lengths.push_back(12);
    const Codebook book = book_of(fixture);
    // Entry k < 12 is k ones then a zero; entry 12 is twelve ones.
    for (int32_t k = 0; k <= 12; ++k) {
        const uint32_t ones = static_cast<uint32_t>(std::min(k, 12));
        const uint16_t word = static_cast<uint16_t>((1u << ones) - 1);
        const Decoded d = decode(book, {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)});
        EXPECT_EQ(d.entry, k);
        EXPECT_EQ(d.bits_used, static_cast<uint64_t>(k < 12 ? k + 1 : 12));
    }
    // Eleven ones and the packet ends: no leaf.
    Bytes eleven = {0xff, 0x07};
    BitReader reader{std::span<const uint8_t>(eleven.data(), 1)};
    EXPECT_EQ(vorbis_decode_entry(book, reader), -1);
}

TEST(VorbisCodebook, Lookup1ValuesIsTheLargestRootNotAboveEntries) {
    struct Case {
        uint32_t entries, dimensions, expected;
    };
    for (const Case& c : {Case{256, 2, 16}, Case{255, 2, 15}, Case{1, 4, 1}, Case{0, 3, 0}, Case{125, 3, 5}, Case{124, 3, 4},
                          Case{16777215, 1, 16777215}, Case{16777215, 24, 1}, Case{4, 65535, 1}}) {
        EXPECT_EQ(vorbis_lookup1_values(c.entries, c.dimensions), c.expected) << c.entries << "^(1/" << c.dimensions << ")";
    }
}

TEST(VorbisCodebook, VectorsFromMultiplicands) {
    SetupFixture fixture;
    fixture.dimensions = 2;
    fixture.lookup = 2;
    fixture.lookup_values = 4;  // all multiplicands 0 with minimum 0 and delta 0
    const Codebook book = built_book_of(fixture);
    EXPECT_EQ(book.dimensions, 2u);
    EXPECT_EQ(book.values, std::vector<float>(4, 0.0f));
}

TEST(VorbisCodebook, Lookup1VectorsTakeTheEntrysDigits) {
    // Vorbis float32: 1.0 is mantissa 2^20 with exponent 768; -1.0 the same with the sign.
    constexpr uint32_t kOne = 768u << 21 | 0x100000u;
    for (bool sequence : {false, true}) {
        SetupFixture fixture;
        fixture.lengths.assign(9, 4);
        fixture.dimensions = 2;
        fixture.lookup = 1;  // 3 values per dimension: 9 = 3^2
        fixture.multiplicands = {0, 1, 2};
        fixture.minimum = kOne | 0x80000000u;
        fixture.delta = kOne;
        fixture.sequence = sequence;
        const Codebook book = built_book_of(fixture);
        ASSERT_EQ(book.values.size(), 18u);
        for (uint32_t e = 0; e < 9; ++e) {
            const float first = static_cast<float>(e % 3) - 1.0f;
            const float second = static_cast<float>(e / 3) - 1.0f + (sequence ? first : 0.0f);
            EXPECT_EQ(book.values[2 * e], first) << e;
            EXPECT_EQ(book.values[2 * e + 1], second) << e;
        }
    }
}

}  // namespace
