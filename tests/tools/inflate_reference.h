// A deliberately plain DEFLATE decoder for tests: one bit at a time through the
// canonical code counts, every check in the order a reader of the format expects.
// The table-driven decoder must agree with it on output, error text and the reader's
// final position for every input.
#pragma once

#include "foundation/inflate.h"

#include <array>

namespace inflate_reference {

// Indexed by symbol minus 257, so symbols 257 to 285 fit the 29 entries. The same index in
// kLengthExtra gives the number of bits to add: symbol 266 is entry 9, base 13 with one extra bit,
// so a length of 13 or 14.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by the distance symbol itself, paired with kDistExtra. Symbol 10 has base 33 and four
// extra bits, so distances 33 to 48; the last symbol reaches 24577 + 8191 = 32768.
constexpr uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block sends the lengths of its code length code. A block may stop
// early, and the symbols it did not reach keep length 0.
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

inline Error truncated() { return invalid_data("gecomprimeerde data is afgebroken"); }
inline Error too_large() { return invalid_data("uitgepakte data is te groot"); }

// Takes n bits, lowest first. New bytes go in above the bits already held, and one is loaded only
// when too few are left: with 3 bits held and 5 wanted, one byte makes 11 and 6 remain. Callers
// here ask for at most 13.
inline Result<uint32_t> read_bits(InflateBitReader& r, uint32_t n) {
    while (r.bit_count < n) {
        if (r.position >= r.input.size()) return truncated();
        r.bit_buffer |= uint32_t(r.input[r.position++]) << r.bit_count;
        r.bit_count += 8;
    }
    uint32_t v = n == 0 ? 0 : r.bit_buffer & ((1u << n) - 1);
    r.bit_buffer = n == 32 ? 0 : r.bit_buffer >> n;
    r.bit_count -= n;
    return v;
}

// Appends one compressed block to out, up to its end symbol 256. Because out still holds the
// earlier blocks, a distance may reach back into them, and limit counts the whole output.
inline Result<void> decode_block(InflateBitReader& r, std::vector<uint8_t>& out, const HuffmanTable& lit,
                          const HuffmanTable& dist, size_t limit) {
    for (;;) {
        uint16_t sym = TRY(inflate_decode_symbol(lit, r));
        if (sym < 256) {
            if (out.size() >= limit) return too_large();
            out.push_back(uint8_t(sym));
        } else if (sym == 256) {
            return {};
        } else if (sym > 285) {
            return invalid_data("ongeldig symbool");
        } else {
            // The length's extra bits come before the distance symbol in the stream, so these
            // reads cannot change places.
            size_t length = kLengthBase[sym - 257] + TRY(read_bits(r, kLengthExtra[sym - 257]));
            uint16_t ds = TRY(inflate_decode_symbol(dist, r));
            size_t distance = kDistBase[ds] + TRY(read_bits(r, kDistExtra[ds]));
            // Tested before the limit, so a copy that breaks both rules reports the distance.
            if (distance > out.size()) return invalid_data("afstand wijst voor het begin van de data");
            if (out.size() + length > limit) return too_large();
            // One byte at a time, because source and target may overlap: distance 1 and length 5
            // repeat the last byte five times. out grows with each step, so the source index moves
            // along too.
            for (size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
        }
    }
}


// Decodes blocks until one marked final is done. No wrapper header or checksum is read here.
inline Result<std::vector<uint8_t>> reference_inflate_raw(InflateBitReader& r, size_t limit) {
    std::vector<uint8_t> out;
    for (;;) {
        uint32_t final_block = TRY(read_bits(r, 1));
        uint32_t type = TRY(read_bits(r, 2));
        if (type == 0) {
            // A stored block starts on a byte boundary, so the rest of the current byte is
            // dropped. Dropped bits are not given back, which is why the buffer must hold less
            // than a whole byte here.
            r.bit_buffer = 0;
            r.bit_count = 0;
            if (r.input.size() - r.position < 4) return truncated();
            const uint8_t* p = r.input.data() + r.position;
            uint32_t len = p[0] | (p[1] << 8), nlen = p[2] | (p[3] << 8);
            // The length is followed by its complement: 0x0005 must come with 0xFFFA.
            if ((len ^ nlen) != 0xFFFF) return invalid_data("ongeldig ongecomprimeerd blok");
            r.position += 4;
            if (r.input.size() - r.position < len) return truncated();
            if (out.size() + len > limit) return too_large();
            out.insert(out.end(), r.input.begin() + r.position, r.input.begin() + r.position + len);
            r.position += len;
        } else if (type == 1) {
            std::array<uint8_t, 288> ll{};
            // Symbols 286 and 287 get a length because they take part in the fixed code;
            // decode_block refuses them when they turn up.
            for (int i = 0; i < 288; ++i) ll[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
            std::array<uint8_t, 30> dl{};
            dl.fill(5);
            HuffmanTable lit = TRY(inflate_build_table(ll));
            HuffmanTable dist = TRY(inflate_build_table(dl));
            TRY(decode_block(r, out, lit, dist, limit));
        } else if (type == 2) {
            uint32_t hlit = TRY(read_bits(r, 5));
            uint32_t hdist = TRY(read_bits(r, 5));
            uint32_t hclen = TRY(read_bits(r, 4));
            // Leaves at most 286 literal and 30 distance lengths, which together are the 316
            // entries of lengths.
            if (hlit > 29 || hdist > 29) return invalid_data("ongeldige tabelgrootte");
            std::array<uint8_t, 19> cl{};
            for (uint32_t i = 0; i < hclen + 4; ++i) cl[kCodeLengthOrder[i]] = uint8_t(TRY(read_bits(r, 3)));
            HuffmanTable clt = TRY(inflate_build_table(cl));
            size_t nlit = hlit + 257, total = nlit + hdist + 1;
            std::array<uint8_t, 316> lengths{};
            size_t index = 0;
            // Literal and distance lengths form one sequence, so a repeat may run from the first
            // group into the second. They are split at nlit only afterwards.
            while (index < total) {
                uint16_t sym = TRY(inflate_decode_symbol(clt, r));
                if (sym < 16) {
                    lengths[index++] = uint8_t(sym);
                    continue;
                }
                uint8_t value = 0;
                size_t repeat;
                if (sym == 16) {
                    if (index == 0) return invalid_data("herhaling zonder voorgaande lengte");
                    value = lengths[index - 1];
                    repeat = 3 + TRY(read_bits(r, 2));
                } else if (sym == 17) {
                    repeat = 3 + TRY(read_bits(r, 3));
                } else {
                    repeat = 11 + TRY(read_bits(r, 7));
                }
                // Checked before writing: at index 250 of 258, a repeat of 11 is an error and is
                // not cut short.
                if (index + repeat > total) return invalid_data("te veel codelengtes");
                while (repeat--) lengths[index++] = value;
            }
            // Without a code for 256, decode_block could never reach the end of the block.
            if (lengths[256] == 0) return invalid_data("blok heeft geen eindmarkering");
            HuffmanTable lit = TRY(inflate_build_table(std::span(lengths.data(), nlit)));
            HuffmanTable dist = TRY(inflate_build_table(std::span(lengths.data() + nlit, hdist + 1)));
            TRY(decode_block(r, out, lit, dist, limit));
        } else {
            return invalid_data("onbekend bloktype");
        }
        if (final_block) return out;
    }
}

}  // namespace inflate_reference
