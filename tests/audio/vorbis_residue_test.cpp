// Residue layouts on one small book: kind 0 spreads an entry's values a step apart,
// kind 1 writes them side by side; flagged vectors and empty ranges read nothing.
#include "audio/vorbis_decode.h"
#include "vorbis_setup_fixture.h"

#include <gtest/gtest.h>

namespace {

// Two entries of one bit each, two dimensions: entry 0 is (1, 2), entry 1 is (3, 4).
std::vector<Codebook> two_entry_book() {
    SetupFixture fixture;
    fixture.dimensions = 2;
    fixture.lookup = 2;
    fixture.multiplicands = {1, 2, 3, 4};
    fixture.delta = 768u << 21 | 0x100000u;  // 1.0
    const Bytes packet = fixture.packet();
    BitReader bits{std::span<const uint8_t>(packet).subspan(7)};
    auto setup = vorbis_read_setup(bits, 1);
    EXPECT_TRUE(setup.has_value());
    if (!setup) return {};
    vorbis_build_books(*setup);
    return setup->codebooks;
}

Residue residue_of(uint64_t begin, uint64_t end) {
    Residue r;
    r.begin = begin;
    r.end = end;
    r.partition_size = 4;
    r.classifications = 2;
    r.classbook = 0;  // two dimensions: one classword covers two partitions
    r.books = {{0, -1, -1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1, -1}};
    return r;
}

TEST(VorbisResidue, KindsLayOutTheEntriesValues) {
    const auto books = two_entry_book();
    ASSERT_EQ(books.size(), 1u);
    ASSERT_EQ(books[0].values, (std::vector<float>{1, 2, 3, 4}));
    // Bits: classword entry 0 (both partitions class 0), then entries 1, 0 and 1, 1.
    const Bytes bits = {0x1A};
    struct Case {
        uint32_t kind;
        std::vector<float> expected;
    };
    for (const Case& c : {Case{1, {3, 4, 1, 2, 3, 4, 3, 4}}, Case{0, {3, 1, 4, 2, 3, 3, 4, 4}}}) {
        std::vector<float> vector(8, 0.0f), flagged(8, 0.0f);
        float* const vectors[2] = {vector.data(), flagged.data()};
        const uint8_t skip[2] = {0, 1};
        BitReader reader{bits};
        vorbis_decode_residue(residue_of(0, 8), books, reader, vectors, skip, 8, c.kind);
        EXPECT_EQ(vector, c.expected) << "kind " << c.kind;
        EXPECT_EQ(flagged, std::vector<float>(8, 0.0f));
        EXPECT_EQ(reader.position, 5u);
    }
}

TEST(VorbisResidue, EmptyRangesAndFailuresStopEarly) {
    const auto books = two_entry_book();
    ASSERT_EQ(books.size(), 1u);
    std::vector<float> vector(8, 0.0f);
    float* const vectors[1] = {vector.data()};
    const uint8_t skip[1] = {0};
    const Bytes bits = {0x1A};
    for (const Residue& r : {residue_of(8, 4), residue_of(0, 3), residue_of(20, 30)}) {
        BitReader reader{bits};
        vorbis_decode_residue(r, books, reader, vectors, skip, 8, 1);
        EXPECT_EQ(reader.position, 0u);
    }
    EXPECT_EQ(vector, std::vector<float>(8, 0.0f));
    // The packet's 8 bits run out in the fourth classword of 32 partitions of one
    // entry each: what was added before stays. The second classword (entry 1) gives
    // its second partition class 1, which has no book.
    std::vector<float> long_vector(64, 0.0f);
    float* const long_vectors[1] = {long_vector.data()};
    Residue wide = residue_of(0, 64);
    wide.partition_size = 2;
    BitReader reader{bits};
    vorbis_decode_residue(wide, books, reader, long_vectors, skip, 64, 1);
    EXPECT_EQ(reader.position, 8u);
    std::vector<float> expected(64, 0.0f);
    const std::vector<float> decoded = {3, 4, 1, 2, 3, 4, 0, 0, 1, 2, 1, 2};
    std::copy(decoded.begin(), decoded.end(), expected.begin());
    EXPECT_EQ(long_vector, expected);
}

}  // namespace
