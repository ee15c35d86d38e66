// Hostile and damaged streams: each is refused with its text or decodes cleanly (with
// gaps or an early end), with bounded memory. The damaged files start from the fuzz
// seeds, tiny files made by oggenc.
#include "audio/vorbis_decode.h"
#include "support/test_paths.h"
#include "vorbis_reference.h"
#include "vorbis_setup_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Bytes seed(const char* name) {
    return read_file_bytes(std::filesystem::path(test_source_path("/tests/audio/fuzz_seeds/vorbis_fuzz")) / name);
}

// Offsets of the pages of a file written by a well-behaved encoder.
std::vector<size_t> page_offsets(const Bytes& file) {
    std::vector<size_t> at;
    for (size_t i = 0; i + 27 <= file.size();) {
        at.push_back(i);
        size_t body = 0;
        for (size_t s = 0; s < file[i + 26]; ++s) body += file[i + 27 + s];
        i += 27 + file[i + 26] + body;
    }
    return at;
}

TEST(VorbisHostile, WrongPageChecksumsStillDecode) {
    const Bytes file = seed("pink_8k_stereo.ogg");
    Bytes damaged = file;
    for (size_t at : page_offsets(file)) damaged[at + 22] ^= 0x5a;
    const DecodedSound whole = decode_with_ours(file);
    ASSERT_TRUE(whole.ok);
    ASSERT_GT(whole.frames(), 1000u);
    const DecodedSound still = decode_with_ours(damaged);
    ASSERT_TRUE(still.ok);
    EXPECT_EQ(still.samples, whole.samples);
}

TEST(VorbisHostile, CutFilesEndEarlyWithTheSamePrefix) {
    // Every packet on a page of its own, so that a cut page loses one packet.
    const Bytes file = ogg_file(ogg_packets_of(seed("sine_8k_mono.ogg")));
    const DecodedSound whole = decode_with_ours(file);
    ASSERT_TRUE(whole.ok);
    const auto pages = page_offsets(file);
    ASSERT_GE(pages.size(), 4u);
    // Cut inside the last page's body, inside its header, and inside its lacing table;
    // then a last page whose lacing claims more than the file holds.
    const size_t last = pages.back();
    Bytes lacing_past_end = file;
    lacing_past_end[last + 27] = 255;
    for (const Bytes& cut : {Bytes(file.begin(), file.end() - 5), Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(last) + 10),
                             Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(last) + 28), lacing_past_end}) {
        const DecodedSound part = decode_with_ours(cut);
        ASSERT_TRUE(part.ok);
        ASSERT_LE(part.frames(), whole.frames());
        // Samples before the last full page's packets are the same; at most the last
        // block's overlap differs.
        EXPECT_GT(part.frames(), 0u);
        const size_t same = part.frames() > 2048 ? part.frames() - 2048 : 0;
        for (size_t i = 0; i < same; ++i) ASSERT_EQ(part.samples[0][i], whole.samples[0][i]) << i;
    }
    // Audio packets cut short decode with what they hold, or are passed over.
    std::vector<Bytes> packets = ogg_packets_of(file);
    for (size_t i = 3; i < packets.size(); ++i) packets[i].resize(packets[i].size() / 3);
    const DecodedSound shortened = decode_with_ours(ogg_file(packets));
    ASSERT_TRUE(shortened.ok);
    for (float s : shortened.samples[0]) ASSERT_TRUE(std::isfinite(s));
}

Bytes ordered_books_setup(uint32_t books, uint32_t entries) {
    TestBitWriter w;
    w.bytes = setup_packet_head();
    w.bits = w.bytes.size() * 8;
    w.put(books - 1, 8);
    for (uint32_t b = 0; b < books; ++b) {
        w.put(0x564342, 24).put(1, 16).put(entries, 24).put(1, 1).put(23, 5);
        uint32_t bits = 0;
        while ((entries >> bits) != 0) ++bits;
        w.put(entries, bits).put(0, 4);
    }
    return w.bytes;
}

TEST(VorbisHostile, HugeBooksAreRefusedBeforeTheyAreBuilt) {
    const Bytes ident = ident_packet(1, 44100, 0xB8);
    for (uint32_t books : {1u, 256u}) {
        const Bytes file = ogg_file({ident, comment_packet(), ordered_books_setup(books, (1u << 24) - 1)});
        auto stream = vorbis_open_stream(file);
        ASSERT_FALSE(stream.ok());
        EXPECT_EQ(stream.error().message, "Vorbis-setup niet te lezen");
    }
}

// A floor whose Y values come from a book of 2^20 entries of length 20: the values
// are far outside the floor's range and their products pass 32 bits.
TEST(VorbisHostile, FloorValuesFromHugeBooksDecodeCleanly) {
    TestBitWriter w;
    w.bytes = setup_packet_head();
    w.bits = w.bytes.size() * 8;
    const uint32_t entries = 1u << 20;
    w.put(0, 8).put(0x564342, 24).put(1, 16).put(entries, 24).put(1, 1).put(19, 5).put(entries, 21).put(0, 4);
    w.put(0, 6).put(0, 16);                                     // time transform
    w.put(0, 6).put(1, 16).put(1, 5).put(0, 4);                 // floor 1: one partition of class 0
    w.put(7, 3).put(0, 2).put(1, 8);                            // 8 dimensions, no subclasses, book 0
    w.put(0, 2).put(15, 4);                                     // multiplier 1, range bits 15
    for (uint32_t x : {100u, 30000u, 20000u, 50u, 8000u, 31000u, 1000u, 15000u}) w.put(x, 15);
    w.put(0, 6).put(0, 16).put(0, 24).put(0, 24).put(0, 24).put(0, 6).put(0, 8).put(0, 3).put(0, 1);  // empty residue
    w.put(0, 6).put(0, 16).put(0, 1).put(0, 1).put(0, 2).put(0, 8).put(0, 8).put(0, 8);              // mapping
    w.put(0, 6).put(0, 1).put(0, 16).put(0, 16).put(0, 8);                                             // one short mode
    w.put(1, 1);
    TestBitWriter audio;
    audio.put(0, 1).put(1, 1).put(200, 8).put(3, 8);
    for (int i = 0; i < 8; ++i) audio.put(i % 2 ? 0xfffff : 0xffffe, 20);  // codewords read from their first bit: entries 2^20 - 1 and 2^19 - 1
    const Bytes file = ogg_file({ident_packet(1, 44100, 0xB8), comment_packet(), w.bytes, audio.bytes, audio.bytes, audio.bytes});
    const DecodedSound sound = decode_with_ours(file);
    ASSERT_TRUE(sound.ok) << sound.error;
    EXPECT_EQ(sound.frames(), 256u);
    for (float s : sound.samples[0]) EXPECT_EQ(s, 0.0f);  // no residue: silence whatever the floor
}

}  // namespace
