// Table-driven DEFLATE decoder with zlib and gzip wrappers.
//
// Symbols are looked up in a primary table indexed by the next 11 (distances: 8) input
// bits, with small subtables for the rare longer codes; a length or distance entry
// also covers its extra bits, so code and extra bits leave the buffer in one shift. A
// fast loop runs while at least kFastInputSlack input bytes and kFastOutputRoom bytes
// of output room remain: it refills a 64-bit bit buffer a whole word at a time (once
// per up to three literals, twice per length and distance pair, each refill placed
// off the chain from one table lookup to the next) and copies matches in 8- or 16-byte
// steps that may run a few bytes past the match where the room allows (never past the
// buffer, whose size never exceeds the caller's limit). Near the end of the input or
// of the allowed output a careful loop takes over, one symbol at a time, with every
// check in the order a one-bit-at-a-time decoder would meet them, so both give the
// same result and the same error for every input, truncated or hostile.
//
// Incomplete codes are accepted (as the format's own reference decoder does); a bit
// pattern that starts no code fails only once fifteen bits have been seen, which is
// where reading one bit at a time would give up.
#include "foundation/inflate.h"
#include "foundation/byte_order.h"

#include "foundation/checksum.h"
#include "platform/cpu.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                    33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr uint32_t kMaxCodeLength = 15;
constexpr size_t kNumLitLen = 288;
constexpr size_t kNumDist = 32;
constexpr size_t kNumCodeLength = 19;

// A table entry: bits 0-5 all the bits the entry accounts for at its level (the code's
// bits plus, for lengths and distances, the extra bits that follow it, so one shift
// consumes both), bits 8-11 the code's own bits at this level (for a subtable pointer:
// the subtable's index width), bits 6-7 and 12-15 flags, bits 16-31 the value (literal
// byte, length or distance base, code-length symbol, or a subtable's offset). The
// count fills the six bits a 64-bit shift looks at, so the entry itself can be the
// shift. Literals, lengths, distances and subtable pointers leave bits 6-7 clear: the
// fast loop subtracts such an entry whole from its bit count, whose low byte then stays
// exact, and for lengths and distances the low byte is the width of code plus extra
// bits and the next byte the code's width, each usable as it stands.
constexpr uint32_t kInvalidCode = 1u << 6;
constexpr uint32_t kBadSymbol = 1u << 7;
constexpr uint32_t kLiteral = 1u << 12;
constexpr uint32_t kSubtable = 1u << 13;
constexpr uint32_t kEndOfBlock = 1u << 14;
constexpr uint32_t kExceptional = kEndOfBlock | kInvalidCode | kBadSymbol;
// Only from the careful decoder: the input ended inside the code. Never set together
// with kLiteral, so the same bit can also mark a literal pair in table entries.
constexpr uint32_t kTruncated = 1u << 15;
// A primary literal/length entry may hold two literals whose codes together fit the
// index: the value holds both bytes (the first in the low byte), the bit count both
// codes, and the code's own bits only the first, so the careful loop, which reads one
// symbol at a time, takes just the first literal from it.
constexpr uint32_t kLiteralPair = 1u << 15;
constexpr uint32_t kCodeBitsShift = 8;

inline uint32_t entry_bits(uint32_t e) { return e & 63; }
inline uint32_t entry_code_bits(uint32_t e) { return (e >> kCodeBitsShift) & 15; }
inline uint32_t entry_extra(uint32_t e) { return entry_bits(e) - entry_code_bits(e); }
inline uint32_t entry_sub_bits(uint32_t e) { return (e >> kCodeBitsShift) & 15; }
inline uint32_t entry_value(uint32_t e) { return e >> 16; }

constexpr uint32_t kLitLenTableBits = 11;
constexpr uint32_t kDistTableBits = 8;
constexpr uint32_t kCodeLengthTableBits = 7;

// Worst cases with incomplete codes allowed: every long code in its own subtable of
// the widest kind.
constexpr size_t table_capacity(uint32_t table_bits, size_t symbols) {
    return (size_t(1) << table_bits) + symbols * (size_t(1) << (kMaxCodeLength - table_bits));
}
constexpr size_t kLitLenTableSize = table_capacity(kLitLenTableBits, kNumLitLen);
constexpr size_t kDistTableSize = table_capacity(kDistTableBits, kNumDist);
constexpr size_t kCodeLengthTableSize = size_t(1) << kCodeLengthTableBits;  // codes are at most 7 bits

constexpr std::array<uint32_t, kNumLitLen> make_litlen_entries() {
    std::array<uint32_t, kNumLitLen> e{};
    for (uint32_t s = 0; s < 256; ++s) e[s] = kLiteral | (s << 16);
    e[256] = kEndOfBlock;
    // The extra bit counts stand in the bit-count field; the builder adds the code's own.
    for (uint32_t s = 257; s < 286; ++s) e[s] = (uint32_t(kLengthBase[s - 257]) << 16) | kLengthExtra[s - 257];
    e[286] = kBadSymbol;
    e[287] = kBadSymbol;
    return e;
}
constexpr std::array<uint32_t, kNumDist> make_dist_entries() {
    std::array<uint32_t, kNumDist> e{};
    for (uint32_t s = 0; s < 30; ++s) e[s] = (uint32_t(kDistBase[s]) << 16) | kDistExtra[s];
    // Symbols 30 and 31 never receive a code: the fixed code has 30 distance lengths
    // and a dynamic header at most 30.
    return e;
}
constexpr std::array<uint32_t, kNumCodeLength> make_code_length_entries() {
    std::array<uint32_t, kNumCodeLength> e{};
    for (uint32_t s = 0; s < kNumCodeLength; ++s) e[s] = s << 16;
    // The repeat symbols' extra bit counts, as for lengths and distances.
    e[16] |= 2;
    e[17] |= 3;
    e[18] |= 7;
    return e;
}
constexpr auto kLitLenEntries = make_litlen_entries();
constexpr auto kDistEntries = make_dist_entries();
constexpr auto kCodeLengthEntries = make_code_length_entries();

Error truncated() { return invalid_data("gecomprimeerde data is afgebroken"); }
Error too_large() { return invalid_data("uitgepakte data is te groot"); }
Error invalid_code() { return invalid_data("ongeldige Huffman-code"); }
Error bad_table() { return invalid_data("ongeldige Huffman-tabel"); }
// The error of a careful decode that found no symbol.
Error symbol_error(uint32_t entry) { return entry & kTruncated ? truncated() : invalid_code(); }

constexpr std::array<uint8_t, 256> make_reversed_bytes() {
    std::array<uint8_t, 256> r{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < 8; ++i) v |= ((b >> i) & 1) << (7 - i);
        r[b] = uint8_t(v);
    }
    return r;
}
constexpr auto kReversedBytes = make_reversed_bytes();

// The low `length` bits of `code` in the opposite order (length 1 to 16).
inline uint32_t reverse_bits(uint32_t code, uint32_t length) {
    const uint32_t r16 = (uint32_t(kReversedBytes[code & 0xFF]) << 8) | kReversedBytes[(code >> 8) & 0xFF];
    return r16 >> (16 - length);
}

// Fills `table` for the code given by `lengths`. The primary table grows length by
// length: before the codes of length L go in, the part made so far (indexed by L-1
// bits) is copied once beside itself, so each shorter code already stands in every slot
// whose low bits match it and each code of length L is a single store. Longer codes
// share a subtable per primary prefix, wide enough for the longest code with that
// prefix. Slots that start no code hold kInvalidCode. The number of codes of each
// length goes to `counts_out` where one is given.
Result<void> build_decode_table(uint32_t* table, uint32_t table_bits, std::span<const uint8_t> lengths,
                                const uint32_t* symbol_entries, uint16_t* counts_out = nullptr) {
    // Counting and sorting go by quarters of the symbol range, each with its own
    // counters: one set of counters would make every step wait for the store of the
    // step before, as neighbouring symbols mostly share a length. The lengths are
    // padded to whole quarters with zeros (no code), so the four steps need no bounds.
    const size_t n = lengths.size();
    const size_t quarter = (n + 3) / 4;
    uint8_t padded[kNumLitLen + 3];
    std::memcpy(padded, lengths.data(), n);
    std::memset(padded + n, 0, 4 * quarter - n);
    const uint8_t* const part[4] = {padded, padded + quarter, padded + 2 * quarter, padded + 3 * quarter};
    uint16_t part_counts[4][kMaxCodeLength + 1] = {};
    uint32_t any_length = 0;
    for (size_t j = 0; j < quarter; ++j) {
        const uint32_t l0 = part[0][j], l1 = part[1][j], l2 = part[2][j], l3 = part[3][j];
        any_length |= l0 | l1 | l2 | l3;
        part_counts[0][l0 & kMaxCodeLength]++;
        part_counts[1][l1 & kMaxCodeLength]++;
        part_counts[2][l2 & kMaxCodeLength]++;
        part_counts[3][l3 & kMaxCodeLength]++;
    }
    if (any_length > kMaxCodeLength) return bad_table();
    uint16_t counts[kMaxCodeLength + 1] = {};
    for (uint32_t len = 1; len <= kMaxCodeLength; ++len)
        counts[len] = uint16_t(part_counts[0][len] + part_counts[1][len] + part_counts[2][len] + part_counts[3][len]);
    int left = 1;
    for (uint32_t len = 1; len <= kMaxCodeLength; ++len) {
        left = left * 2 - counts[len];
        if (left < 0) return bad_table();
    }
    // Where each quarter's symbols of each length go; symbols without a code go to a
    // spare slot past the end.
    uint16_t next_slot[4][kMaxCodeLength + 1];
    uint16_t start = 0;
    for (uint32_t len = 1; len <= kMaxCodeLength; ++len) {
        for (size_t p = 0; p < 4; ++p) {
            next_slot[p][len] = start;
            start = uint16_t(start + part_counts[p][len]);
        }
    }
    const size_t total = start;
    for (size_t p = 0; p < 4; ++p) next_slot[p][0] = uint16_t(kNumLitLen);
    uint16_t sorted[kNumLitLen + 1];
    const auto place = [&](size_t p, size_t j) __attribute__((always_inline)) {
        const uint32_t len = part[p][j];
        sorted[next_slot[p][len]] = uint16_t(p * quarter + j);
        next_slot[p][len] = uint16_t(next_slot[p][len] + (len != 0));
    };
    for (size_t j = 0; j < quarter; ++j) {
        place(0, j);
        place(1, j);
        place(2, j);
        place(3, j);
    }

    // The symbol's template carries its extra bit count in the bit-count field.
    auto entry_for = [&](size_t i, uint32_t bits) { return symbol_entries[sorted[i]] + bits + (bits << kCodeBitsShift); };

    uint32_t code = 0;  // canonical code of sorted[i], most significant bit first
    size_t i = 0;
    // Up to the shortest code the table holds nothing but kInvalidCode: that part is
    // filled at once rather than doubled a few entries at a time.
    uint32_t shortest = 1;
    while (shortest < table_bits && counts[shortest] == 0) ++shortest;
    std::fill(table, table + (size_t(1) << (shortest - 1)), kInvalidCode);
    for (uint32_t len = shortest, size = 1u << (shortest - 1); len <= table_bits; ++len, size *= 2) {
        std::memcpy(table + size, table, size * sizeof(uint32_t));
        for (uint32_t k = 0; k < counts[len]; ++k, ++i, ++code) table[reverse_bits(code, len)] = entry_for(i, len);
        code <<= 1;
    }

    const uint32_t primary_size = 1u << table_bits;
    uint32_t next_free = primary_size;
    uint32_t sub_prefix = ~0u, sub_offset = 0, sub_bits = 0;
    for (uint32_t len = table_bits + 1; len <= kMaxCodeLength; ++len) {
        for (uint32_t counted = 0; counted < counts[len]; ++counted, ++i, ++code) {
            const uint32_t rev = reverse_bits(code, len);
            const uint32_t prefix = rev & (primary_size - 1);
            if (prefix != sub_prefix) {
                // The codes with this prefix follow each other in canonical order, so
                // the last of them is the longest.
                uint32_t max_len = len, c = code, l = len, k = counted;
                for (size_t j = i + 1; j < total; ++j) {
                    ++c;
                    ++k;
                    while (k == counts[l]) {
                        c <<= 1;
                        ++l;
                        k = 0;
                    }
                    if ((reverse_bits(c, l) & (primary_size - 1)) != prefix) break;
                    max_len = l;
                }
                sub_prefix = prefix;
                sub_offset = next_free;
                sub_bits = max_len - table_bits;
                next_free += 1u << sub_bits;
                std::fill(table + sub_offset, table + next_free, kInvalidCode);
                table[prefix] = kSubtable | (sub_offset << 16) | (sub_bits << kCodeBitsShift) | table_bits;
            }
            const uint32_t rest_len = len - table_bits;
            const uint32_t entry = entry_for(i, rest_len);
            for (uint32_t slot = rev >> table_bits; slot < (1u << sub_bits); slot += 1u << rest_len)
                table[sub_offset + slot] = entry;
        }
        code <<= 1;
    }
    if (counts_out) std::copy(std::begin(counts), std::end(counts), counts_out);
    return {};
}

// Turns the primary literal entries of a literal/length table into pairs wherever the
// bits after the first literal's code start a second literal that also ends within the
// index. The work follows the number of pairs, not the table's size (most blocks have
// few): the literals short enough to start a pair are read from the table's first
// slots, where a code of length L has its own slot below 2^L, and sorted by length;
// each pair then fills exactly the slots that begin with its two codes.
void pair_literals(uint32_t* table, const uint16_t* counts, uint32_t shortest) {
    struct ShortLiteral {
        uint16_t slot;  // the code, bits reversed: its own slot in the table
        uint16_t symbol;
    };
    const uint32_t longest_first = kLitLenTableBits - shortest;
    // Per length, room for every code of that length (literal or not); together at
    // most 2^longest_first of them fit the code space.
    uint32_t next[kLitLenTableBits + 2];
    uint32_t start[kLitLenTableBits + 2];
    uint32_t room = 0;
    for (uint32_t len = shortest; len <= longest_first; ++len) {
        start[len] = next[len] = room;
        room += counts[len];
    }
    ShortLiteral shorts[size_t(1) << (kLitLenTableBits - 1)];
    for (uint32_t slot = 0; slot < (1u << longest_first); ++slot) {
        const uint32_t e = table[slot];
        const uint32_t len = entry_bits(e);
        if ((e & kLiteral) && len <= longest_first && (slot >> len) == 0)
            shorts[next[len]++] = {uint16_t(slot), uint16_t(entry_value(e))};
    }
    for (uint32_t len = shortest; len <= longest_first; ++len) {
        for (uint32_t f = start[len]; f < next[len]; ++f) {
            const ShortLiteral first = shorts[f];
            for (uint32_t second_len = shortest; second_len <= kLitLenTableBits - len; ++second_len) {
                const uint32_t both_bits = len + second_len;
                for (uint32_t k = start[second_len]; k < next[second_len]; ++k) {
                    const ShortLiteral second = shorts[k];
                    const uint32_t pair = kLiteral | kLiteralPair | ((first.symbol | (uint32_t(second.symbol) << 8)) << 16) |
                                          (len << kCodeBitsShift) | both_bits;
                    for (uint32_t slot = first.slot | (uint32_t(second.slot) << len); slot < (1u << kLitLenTableBits);
                         slot += 1u << both_bits)
                        table[slot] = pair;
                }
            }
        }
    }
}

// The shortest code among the literals (16 when none has one): no two literals fit
// one entry when twice this exceeds the index.
uint32_t shortest_literal_code(std::span<const uint8_t> lengths) {
    uint8_t least = 0xFF;  // of each length minus one, so that 0 (no code) counts as 255
    for (size_t s = 0; s < 256; ++s) least = std::min(least, uint8_t(lengths[s] - 1));
    return uint32_t(least) + 1;
}

struct Tables {
    uint32_t litlen[kLitLenTableSize];
    uint32_t dist[kDistTableSize];
    uint32_t code_length[kCodeLengthTableSize];
};

struct FixedTables {
    uint32_t litlen[kLitLenTableSize];
    uint32_t dist[kDistTableSize];
};

const FixedTables& fixed_tables() {
    static const FixedTables tables = [] {
        FixedTables t;
        std::array<uint8_t, kNumLitLen> ll{};
        for (size_t i = 0; i < kNumLitLen; ++i) ll[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        std::array<uint8_t, 30> dl{};
        dl.fill(5);
        MUST(build_decode_table(t.litlen, kLitLenTableBits, ll, kLitLenEntries.data()));
        MUST(build_decode_table(t.dist, kDistTableBits, dl, kDistEntries.data()));
        return t;
    }();
    return tables;
}

inline uint64_t low_bits(uint64_t v, uint32_t n) { return v & ((uint64_t(1) << n) - 1); }

// Bounds under which the fast loop needs no checks. Input: between two checks a
// round takes at most 78 bits (two literals, a length and a distance with their extra
// bits); a refill, however many the round has, reads the 8 bytes from where its bits
// end, at most 63 bits past those taken, so nothing is read more than 26 bytes past
// the check's position. Output: a round writes at most six literals (and one
// byte past them), and a match's wide copy runs up to 61 bytes past its end (a match
// without that room is copied exactly). A stated output size gets kFastOutputSlack on
// top, so that even the last matches take the wide copy.
constexpr size_t kFastInputSlack = 32;
constexpr size_t kPairingMinInput = 4096;
constexpr size_t kFastOutputRoom = 16;
constexpr size_t kCopyOverrun = 64;
constexpr size_t kFastOutputSlack = 258 + kCopyOverrun;

struct Decoder {
    const uint8_t* in_next;
    const uint8_t* in_end;
    // Bits above bit_count are either zero or the input's next bits (the word-wise
    // refill loads ahead), so a table lookup near the end sees zero padding.
    uint64_t bit_buffer;
    uint32_t bit_count;

    std::vector<uint8_t>& out;  // sized to the writable room, trimmed at the end
    uint8_t* out_begin;
    uint8_t* out_next;
    uint8_t* out_end;
    size_t limit;

    size_t written() const { return size_t(out_next - out_begin); }

    void refill_bytewise() {
        while (bit_count <= 56 && in_next != in_end) {
            bit_buffer |= uint64_t(*in_next++) << bit_count;
            bit_count += 8;
        }
    }

    void refill_wordwise() {
        bit_buffer |= load_le64(in_next) << bit_count;
        in_next += (63 - bit_count) >> 3;
        bit_count |= 56;
    }

    void consume(uint32_t n) {
        bit_buffer >>= n;
        bit_count -= n;
    }

    // True when `n` bits are in hand, after loading what the input still has.
    bool has_bits(uint32_t n) {
        if (bit_count < n) refill_bytewise();
        return bit_count >= n;
    }

    uint32_t take_bits(uint32_t n) {
        const uint32_t v = uint32_t(low_bits(bit_buffer, n));
        consume(n);
        return v;
    }

    Result<uint32_t> read_bits(uint32_t n) {
        if (!has_bits(n)) return truncated();
        return take_bits(n);
    }

    // One symbol with exact end-of-input behaviour: a code longer than the bits left
    // is cut off (kTruncated); a pattern that starts no code is kInvalidCode only with
    // 15 bits in hand. The careful loops run per symbol, so failures come back as
    // flags rather than as a Result.
    uint32_t decode_checked(const uint32_t* table, uint32_t table_bits) {
        if (bit_count < kMaxCodeLength) refill_bytewise();
        uint32_t e = table[low_bits(bit_buffer, table_bits)];
        uint32_t used = 0;
        if (e & kSubtable) {
            used = table_bits;
            e = table[entry_value(e) + low_bits(bit_buffer >> table_bits, entry_sub_bits(e))];
        }
        if (e & kInvalidCode) return bit_count >= kMaxCodeLength ? kInvalidCode : kTruncated;
        used += entry_code_bits(e);
        if (used > bit_count) return kTruncated;
        consume(used);
        return e;
    }

    // Makes room for `needed` bytes in all; the caller has checked the limit.
    void grow(size_t needed) {
        const size_t pos = written();
        out.resize(std::min(std::max({needed, out.size() * 2, size_t(4096)}), limit));
        out_begin = out.data();
        out_next = out_begin + pos;
        out_end = out_begin + out.size();
    }

    // The unchecked loop, left when the input or the output room runs low; true when
    // it met the block's end. It is compiled twice: where the processor has BMI2, its
    // variable shifts and bit extraction take one instruction each instead of three,
    // and they sit on the loop's critical path.
    template <bool kBmi2>
    Result<bool> decode_fast(const uint32_t* litlen, const uint32_t* dist);
    Result<bool> decode_fast_portable(const uint32_t* litlen, const uint32_t* dist);
    Result<bool> decode_fast_bmi2(const uint32_t* litlen, const uint32_t* dist);
    bool use_bmi2 = false;
    Result<void> decode_block(const uint32_t* litlen, const uint32_t* dist);
    Result<void> copy_stored_block();
    Result<void> decode_dynamic_block(Tables& tables);
};

__attribute__((always_inline)) inline void copy_match(uint8_t* dst, size_t distance, size_t length) {
    const uint8_t* src = dst - distance;
    uint8_t* const end = dst + length;
    // Most matches are short: the first 32 bytes (64 where 16-byte steps can take
    // them) go without a loop test, whose outcome would otherwise follow the
    // lengths and be mispredicted often.
    if (distance >= 16) {
        std::memcpy(dst, src, 16);
        std::memcpy(dst + 16, src + 16, 16);
        std::memcpy(dst + 32, src + 32, 16);
        std::memcpy(dst + 48, src + 48, 16);
        dst += 64;
        src += 64;
        while (dst < end) {
            std::memcpy(dst, src, 16);
            dst += 16;
            src += 16;
        }
    } else if (distance >= 8) {
        std::memcpy(dst, src, 8);
        std::memcpy(dst + 8, src + 8, 8);
        std::memcpy(dst + 16, src + 16, 8);
        std::memcpy(dst + 24, src + 24, 8);
        dst += 32;
        src += 32;
        while (dst < end) {
            std::memcpy(dst, src, 8);
            dst += 8;
            src += 8;
        }
    } else if (distance == 1) {
        const uint64_t v = uint64_t(*src) * 0x0101010101010101ull;
        do {
            std::memcpy(dst, &v, 8);
            dst += 8;
        } while (dst < end);
    } else {
        // Short periods: the first 8 bytes one at a time, then 8-byte words taken from
        // a whole number of periods back (at least 8 bytes, so each word's source is
        // already written, and less than 8 plus one period, so it lies in the repeat).
        // The step comes from a table: a division here costs more than the copy.
        static constexpr uint8_t kPeriodStep[8] = {0, 0, 8, 9, 8, 10, 12, 14};
        const size_t step = kPeriodStep[distance];
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = src[3];
        dst[4] = src[4];
        dst[5] = src[5];
        dst[6] = src[6];
        dst[7] = src[7];
        dst += 8;
        while (dst < end) {
            std::memcpy(dst, dst - step, 8);
            dst += 8;
        }
    }
}

// A match copied byte by byte, for the end of the room; returns the end of the copy.
// The pointer is a local: stores through the member itself could alias the decoder.
inline uint8_t* copy_match_exactly(uint8_t* dst, size_t distance, size_t length) {
    const uint8_t* src = dst - distance;
    for (size_t i = 0; i < length; ++i) dst[i] = src[i];
    return dst + length;
}

// Writes the one or two literals of a primary entry (two bytes in any case, in one
// store: a single literal's second byte is zero and is overwritten later).
__attribute__((always_inline)) inline void put_literals(uint8_t*& op, uint32_t e) {
    const uint16_t both = uint16_t(entry_value(e));
    std::memcpy(op, &both, 2);
    op += 1 + ((e & kLiteralPair) >> 15);
}

// The low `n` bits of `v`, n below 64. With BMI2 it is one instruction, which the
// compiler does not find by itself once the loop keeps the all-ones mask in a
// register; the instruction reads only the low byte of `n`.
template <bool kBmi2>
__attribute__((always_inline)) inline uint64_t fast_low_bits(uint64_t v, uint32_t n) {
#if defined(__x86_64__)
    if constexpr (kBmi2) {
        uint64_t r;
        asm("bzhi %2, %1, %0" : "=r"(r) : "r"(v), "r"(uint64_t(n)));
        return r;
    }
#endif
    return low_bits(v, n & 0xFF);
}

// The extra bits' value of a length or distance entry, from the bits as they stood
// before the entry was taken. Both widths are read straight from the entry's low
// bytes (see the entry layout); the shift looks only at the six bits above the low
// byte, where such an entry holds its code's width and no flag.
template <bool kBmi2>
__attribute__((always_inline)) inline size_t entry_extra_value(uint64_t taken, uint32_t e) {
    return size_t(fast_low_bits<kBmi2>(taken, e) >> ((e >> kCodeBitsShift) & 63));
}

template <bool kBmi2>
__attribute__((always_inline)) inline Result<bool> Decoder::decode_fast(const uint32_t* litlen,
                                                                       const uint32_t* dist) {
    // The state lives in locals: the output stores go through a byte pointer, which
    // could alias the members and would make the compiler reload them after each one.
    const uint8_t* in = in_next;
    const uint8_t* const in_fast_end = in_end - kFastInputSlack;
    uint64_t bits = bit_buffer;
    uint32_t count = bit_count;
    uint8_t* op = out_next;
    uint8_t* const begin = out_begin;
    uint8_t* const fast_end = out_end - kFastOutputRoom;
    // A match that ends before this may take the wide copy.
    const uint8_t* const copy_end = out_end - kCopyOverrun;
    // Only the low byte of `count` is kept exact: an entry is subtracted whole (its
    // low byte is its bit count), which leaves whatever it borrows in the upper bits.
    // The helpers are forced inline: one call left out of line (large unity batches
    // make the compiler stingy) would keep the whole state in memory.
    const auto refill = [&]() __attribute__((always_inline)) {
        bits |= load_le64(in) << (count & 63);
        in += 7 - ((count >> 3) & 7);
        count |= 56;
    };
    const auto take = [&](uint32_t entry) __attribute__((always_inline)) {
        bits >>= (entry & 63);
        count -= entry;
    };
    const auto save = [&]() __attribute__((always_inline)) {
        in_next = in;
        bit_buffer = bits;
        bit_count = count & 63;
        out_next = op;
    };
    constexpr uint64_t kLitLenMask = (uint64_t(1) << kLitLenTableBits) - 1;
    constexpr uint64_t kDistMask = (uint64_t(1) << kDistTableBits) - 1;

    uint32_t e;
    while (in <= in_fast_end && op <= fast_end) {
        refill();
        e = litlen[bits & kLitLenMask];
    have_entry:  // with at least 56 bits in hand
        if (e & kLiteral) {
            // 56 bits in hand: three literal entries of at most 11 bits leave 23 for
            // the next lookup. Each entry stores two bytes (a single literal's second
            // is overwritten later) and advances by one or, for a pair, two.
            take(e);
            put_literals(op, e);
            e = litlen[bits & kLitLenMask];
            if (e & kLiteral) {
                take(e);
                put_literals(op, e);
                e = litlen[bits & kLitLenMask];
                if (e & kLiteral) {
                    take(e);
                    put_literals(op, e);
                    // At least 11 bits are left: the next entry is looked up while
                    // the refill's load is still on its way.
                    if (in > in_fast_end || op > fast_end) break;
                    e = litlen[bits & kLitLenMask];
                    refill();
                    goto have_entry;
                }
            }
            // No refill here: after at most two literal entries (22 bits) at least 34
            // bits are left, enough for what comes next before its own refill: a
            // length (20 bits at most) and the distance's first lookup (8), a literal
            // from a subtable (15) and the lookup after it (11), or the block's end.
        }
        // Long codes and the rare kinds share one test on the way to a length.
        if (e & (kSubtable | kExceptional)) [[unlikely]] {
            if (e & kSubtable) {
                take(e);
                e = litlen[entry_value(e) + low_bits(bits, entry_sub_bits(e))];
                if (e & kLiteral) {
                    // At least 19 bits are left: as after three literals, the next
                    // entry is looked up before the refill.
                    take(e);
                    *op++ = uint8_t(entry_value(e));
                    if (in > in_fast_end || op > fast_end) break;
                    e = litlen[bits & kLitLenMask];
                    refill();
                    goto have_entry;
                }
            }
            if (e & kExceptional) {
                if (e & kEndOfBlock) {
                    take(entry_bits(e));
                    save();
                    return true;
                }
                // With a full buffer of real input bits the careful loop's answers
                // are the only possible ones.
                if (e & kInvalidCode) return invalid_code();
                return invalid_data("ongeldig symbool");
            }
        }
        // Code and extra bits go in one shift; the extra bits sit above the code's.
        uint64_t taken = bits;
        take(e);
        const size_t length = entry_value(e) + entry_extra_value<kBmi2>(taken, e);
        uint32_t d = dist[bits & kDistMask];
        // Refilled here, while the distance entry is on its way, the buffer still
        // holds enough bits after the distance (at most 28) to look up the next
        // symbol at once; a refill after the distance would sit between the two.
        // (Refilling only when short of bits saves instructions but loses more to
        // the guesses on whether it is needed.)
        refill();
        if (d & (kSubtable | kInvalidCode)) [[unlikely]] {
            if (d & kSubtable) {
                take(d);
                d = dist[entry_value(d) + low_bits(bits, entry_sub_bits(d))];
            }
            if (d & kInvalidCode) return invalid_code();
        }
        taken = bits;
        take(d);
        const size_t distance = entry_value(d) + entry_extra_value<kBmi2>(taken, d);
        if (distance > size_t(op - begin)) return invalid_data("afstand wijst voor het begin van de data");
        if (ptrdiff_t(length) <= copy_end - op) {
            // The next entry is looked up before the copy, so the two overlap, and
            // before the refill that gives it the 56 bits the literals expect.
            e = litlen[bits & kLitLenMask];
            refill();
            copy_match(op, distance, length);
            op += length;
            if (in <= in_fast_end && op <= fast_end) goto have_entry;
            break;
        }
        // Near the end of the room: an exact copy, after growing or refusing as the
        // careful loop would.
        save();
        if (length > limit - written()) return too_large();
        if (length > size_t(out_end - out_next)) grow(written() + length);
        out_next = copy_match_exactly(out_next, distance, length);
        return false;
    }
    save();
    return false;
}

// The loops start on a cache line of their own, so that their speed does not shift
// with the size of unrelated code before them.
__attribute__((aligned(64))) Result<bool> Decoder::decode_fast_portable(const uint32_t* litlen, const uint32_t* dist) {
    return decode_fast<false>(litlen, dist);
}

#if defined(__x86_64__)
__attribute__((target("bmi2"), aligned(64))) Result<bool> Decoder::decode_fast_bmi2(const uint32_t* litlen,
                                                                                    const uint32_t* dist) {
    return decode_fast<true>(litlen, dist);
}
#else
Result<bool> Decoder::decode_fast_bmi2(const uint32_t* litlen, const uint32_t* dist) {
    return decode_fast<false>(litlen, dist);
}
#endif

Result<void> Decoder::decode_block(const uint32_t* litlen, const uint32_t* dist) {
    for (;;) {
        if (size_t(in_end - in_next) >= kFastInputSlack && size_t(out_end - out_next) >= kFastOutputRoom) {
            const bool block_end =
                TRY(use_bmi2 ? decode_fast_bmi2(litlen, dist) : decode_fast_portable(litlen, dist));
            if (block_end) return {};
            continue;
        }

        if (size_t(out_end - out_next) < kFastOutputRoom && out.size() < limit) {
            grow(written() + kFastOutputSlack);
            continue;
        }

        // The careful path: one symbol, each check where reading bit by bit meets it.
        const uint32_t e = decode_checked(litlen, kLitLenTableBits);
        if (e & kLiteral) {
            if (written() >= limit) return too_large();
            if (out_next == out_end) grow(written() + 1);
            *out_next++ = uint8_t(entry_value(e));
            continue;
        }
        if (e & kEndOfBlock) return {};
        if (e & (kTruncated | kInvalidCode)) return symbol_error(e);
        if (e & kBadSymbol) return invalid_data("ongeldig symbool");
        if (!has_bits(entry_extra(e))) return truncated();
        const size_t length = entry_value(e) + take_bits(entry_extra(e));
        const uint32_t d = decode_checked(dist, kDistTableBits);
        if (d & (kTruncated | kInvalidCode)) return symbol_error(d);
        if (!has_bits(entry_extra(d))) return truncated();
        const size_t distance = entry_value(d) + take_bits(entry_extra(d));
        if (distance > written()) return invalid_data("afstand wijst voor het begin van de data");
        if (length > limit - written()) return too_large();
        if (length > size_t(out_end - out_next)) grow(written() + length);
        out_next = copy_match_exactly(out_next, distance, length);
    }
}

Result<void> Decoder::copy_stored_block() {
    // Drop the rest of the current byte, then give back whole bytes loaded ahead.
    consume(bit_count & 7);
    in_next -= bit_count / 8;
    bit_buffer = 0;
    bit_count = 0;
    if (in_end - in_next < 4) return truncated();
    const uint32_t len = in_next[0] | (uint32_t(in_next[1]) << 8);
    const uint32_t nlen = in_next[2] | (uint32_t(in_next[3]) << 8);
    if ((len ^ nlen) != 0xFFFF) return invalid_data("ongeldig ongecomprimeerd blok");
    in_next += 4;
    if (size_t(in_end - in_next) < len) return truncated();
    if (len > limit - written()) return too_large();
    if (len > size_t(out_end - out_next)) grow(written() + len);
    if (len != 0) std::memcpy(out_next, in_next, len);
    out_next += len;
    in_next += len;
    return {};
}

constexpr const char* kRepeatWithoutLength = "herhaling zonder voorgaande lengte";

// Writes the lengths of repeat symbol `symbol` (16: the last length again, 17 and 18:
// zeros) with its extra bits' value, in 8-byte stores that may run up to 7 bytes past
// the repeat. Returns the error's text, or nullptr.
inline const char* put_repeat(uint8_t* out, size_t& index, size_t total, uint32_t symbol, uint32_t extra) {
    uint8_t value = 0;
    if (symbol == 16) {
        if (index == 0) return kRepeatWithoutLength;
        value = out[index - 1];
    }
    const size_t repeat = (symbol == 18 ? 11 : 3) + extra;
    if (repeat > total - index) return "te veel codelengtes";
    const uint64_t word = value * 0x0101010101010101ull;
    for (size_t k = 0; k < repeat; k += 8) std::memcpy(out + index + k, &word, 8);
    index += repeat;
    return nullptr;
}

Result<void> Decoder::decode_dynamic_block(Tables& tables) {
    const uint32_t hlit = TRY(read_bits(5));
    const uint32_t hdist = TRY(read_bits(5));
    const uint32_t hclen = TRY(read_bits(4));
    if (hlit > 29 || hdist > 29) return invalid_data("ongeldige tabelgrootte");
    std::array<uint8_t, kNumCodeLength> code_length_lengths{};
    for (uint32_t i = 0; i < hclen + 4; ++i) code_length_lengths[kCodeLengthOrder[i]] = uint8_t(TRY(read_bits(3)));
    TRY(build_decode_table(tables.code_length, kCodeLengthTableBits, code_length_lengths, kCodeLengthEntries.data()));

    const size_t num_litlen = hlit + 257;
    const size_t total = num_litlen + hdist + 1;
    // Room past the last length for the repeats' word-wide stores.
    std::array<uint8_t, 286 + 30 + 8> lengths{};
    uint8_t* const out = lengths.data();
    size_t index = 0;
    while (index < total) {
        if (in_end - in_next >= 8) {
            // While a word refill is safe: the state in locals (the length stores
            // could alias the members), and as a word refill leaves at least 56 bits,
            // a code (at most 7 bits) and its extra bits (at most 7) leave in one shift.
            const uint8_t* in = in_next;
            uint64_t bits = bit_buffer;
            uint32_t count = bit_count;
            do {
                bits |= load_le64(in) << count;
                in += (63 - count) >> 3;
                count |= 56;
                const uint32_t e = tables.code_length[low_bits(bits, kCodeLengthTableBits)];
                if (e & kInvalidCode) return invalid_code();
                const uint32_t extra = uint32_t(low_bits(bits, entry_bits(e)) >> entry_code_bits(e));
                bits >>= entry_bits(e);
                count -= entry_bits(e);
                if (entry_value(e) < 16) {
                    out[index++] = uint8_t(entry_value(e));
                } else if (const char* bad = put_repeat(out, index, total, entry_value(e), extra)) {
                    return invalid_data(bad);
                }
            } while (index < total && in_end - in >= 8);
            in_next = in;
            bit_buffer = bits;
            bit_count = count;
            continue;
        }
        const uint32_t e = decode_checked(tables.code_length, kCodeLengthTableBits);
        if (e & (kTruncated | kInvalidCode)) return symbol_error(e);
        if (entry_value(e) < 16) {
            out[index++] = uint8_t(entry_value(e));
            continue;
        }
        // A repeat of nothing is refused before its extra bits are read.
        if (entry_value(e) == 16 && index == 0) return invalid_data(kRepeatWithoutLength);
        const uint32_t extra = TRY(read_bits(entry_extra(e)));
        if (const char* bad = put_repeat(out, index, total, entry_value(e), extra)) return invalid_data(bad);
    }
    if (lengths[256] == 0) return invalid_data("blok heeft geen eindmarkering");
    uint16_t litlen_counts[kMaxCodeLength + 1];
    TRY(build_decode_table(tables.litlen, kLitLenTableBits, std::span(lengths.data(), num_litlen), kLitLenEntries.data(),
                           litlen_counts));
    // Pairing pays for itself only when the block is long enough; the remaining
    // input stands in for the block's length, which is not known yet.
    if (size_t(in_end - in_next) >= kPairingMinInput) {
        const uint32_t shortest = shortest_literal_code(lengths);
        if (2 * shortest <= kLitLenTableBits) pair_literals(tables.litlen, litlen_counts, shortest);
    }
    TRY(build_decode_table(tables.dist, kDistTableBits, std::span(lengths.data() + num_litlen, hdist + 1),
                           kDistEntries.data()));
    return decode_block(tables.litlen, tables.dist);
}

// The first size given to the output: a guess from the input, never above the limit,
// so a large limit alone reserves nothing. A stated size gets the fast loop's slack on
// top: sized exactly, the buffer would double and copy itself just before the end.
size_t initial_capacity(size_t input_size, size_t limit, size_t hint) {
    // Each input bit can yield at most 129 bytes (a 258-byte match in two 1-bit codes).
    const size_t most_possible = input_size > SIZE_MAX / 1032 ? SIZE_MAX : input_size * 1032 + 8;
    size_t guess = hint == 0                            ? std::max(input_size * 4, size_t(4096))
                   : hint > SIZE_MAX - kFastOutputSlack ? SIZE_MAX
                                                        : hint + kFastOutputSlack;
    return std::min({guess, most_possible, limit});
}

Result<std::vector<uint8_t>> inflate_with_hint(InflateBitReader& reader, size_t limit, size_t hint) {
    std::vector<uint8_t> out;
    const uint8_t* in_begin = reader.input.data();
    const size_t start = std::min(reader.position, reader.input.size());
    out.resize(initial_capacity(reader.input.size() - start, limit, hint));
    Decoder dec{in_begin + start,
                in_begin + reader.input.size(),
                low_bits(reader.bit_buffer, std::min(reader.bit_count, 32u)),
                std::min(reader.bit_count, 32u),
                out,
                out.data(),
                out.data(),
                out.data() + out.size(),
                limit};
    dec.use_bmi2 = cpu_features().bmi2;
    Tables tables;  // left unfilled: each block's builder writes what it will read
    for (;;) {
        const uint32_t final_block = TRY(dec.read_bits(1));
        const uint32_t type = TRY(dec.read_bits(2));
        if (type == 0) {
            TRY(dec.copy_stored_block());
        } else if (type == 1) {
            const FixedTables& fixed = fixed_tables();
            TRY(dec.decode_block(fixed.litlen, fixed.dist));
        } else if (type == 2) {
            TRY(dec.decode_dynamic_block(tables));
        } else {
            return invalid_data("onbekend bloktype");
        }
        if (final_block) break;
    }
    const size_t whole_bytes_ahead = dec.bit_count / 8;
    reader.position = size_t(dec.in_next - in_begin) - whole_bytes_ahead;
    reader.bit_count = dec.bit_count & 7;
    reader.bit_buffer = uint32_t(low_bits(dec.bit_buffer, reader.bit_count));
    out.resize(dec.written());
    return out;
}


}  // namespace

Result<HuffmanTable> inflate_build_table(std::span<const uint8_t> lengths) {
    HuffmanTable t;
    for (uint8_t len : lengths) {
        if (len > kMaxCodeLength) return bad_table();
        t.counts[len]++;
    }
    t.counts[0] = 0;
    int left = 1;
    for (uint32_t len = 1; len <= kMaxCodeLength; ++len) {
        left = left * 2 - t.counts[len];
        if (left < 0) return bad_table();
    }
    uint16_t offsets[kMaxCodeLength + 2] = {};
    for (uint32_t len = 1; len <= kMaxCodeLength; ++len) offsets[len + 1] = uint16_t(offsets[len] + t.counts[len]);
    t.symbols.resize(offsets[kMaxCodeLength + 1]);
    for (size_t sym = 0; sym < lengths.size(); ++sym) {
        if (lengths[sym] != 0) t.symbols[offsets[lengths[sym]]++] = uint16_t(sym);
    }
    return t;
}

Result<uint16_t> inflate_decode_symbol(const HuffmanTable& table, InflateBitReader& reader) {
    int code = 0, first = 0, index = 0;
    for (uint32_t len = 1; len <= kMaxCodeLength; ++len) {
        if (reader.bit_count == 0) {
            if (reader.position >= reader.input.size()) return truncated();
            reader.bit_buffer = reader.input[reader.position++];
            reader.bit_count = 8;
        }
        code |= int(reader.bit_buffer & 1);
        reader.bit_buffer >>= 1;
        reader.bit_count--;
        const int count = table.counts[len];
        if (code - count < first) return table.symbols[size_t(index + (code - first))];
        index += count;
        first = (first + count) * 2;
        code *= 2;
    }
    return invalid_code();
}

Result<std::vector<uint8_t>> inflate_raw(InflateBitReader& reader, size_t limit) {
    return inflate_with_hint(reader, limit, 0);
}

Result<std::vector<uint8_t>> zlib_decompress(std::span<const uint8_t> data, size_t expected_size) {
    if (data.size() <= 5) return invalid_data("zlib-data is te kort");
    const uint32_t cmf = data[0], flg = data[1];
    if ((cmf & 0x0F) != 8 || (cmf * 256 + flg) % 31 != 0) return invalid_data("ongeldige zlib-header");
    if (flg & 0x20) return invalid_data("zlib-woordenboeken worden niet ondersteund");
    InflateBitReader reader{data.subspan(2)};
    // Callers usually know the exact size (packet frames, image rows), so start there.
    std::vector<uint8_t> out = TRY(inflate_with_hint(reader, expected_size, expected_size));
    if (reader.input.size() - reader.position < 4) return invalid_data("zlib-controlegetal ontbreekt");
    if (kChecksumsVerified &&
        adler32(kAdler32Initial, out) != load_be32(reader.input.data() + reader.position))
        return invalid_data("zlib-controlegetal klopt niet");
    return out;
}

Result<std::vector<uint8_t>> gzip_decompress(std::span<const uint8_t> data, size_t limit) {
    if (data.size() < 18 || data[0] != 0x1F || data[1] != 0x8B || data[2] != 0x08)
        return invalid_data("geen gzip-bestand");
    const uint8_t flags = data[3];
    size_t pos = 10;
    if (flags & 0x04) {
        pos = 12 + (data[10] | (size_t(data[11]) << 8));
        if (pos > data.size()) return invalid_data("gzip te kort");
    }
    for (uint8_t text_flag : {uint8_t(0x08), uint8_t(0x10)}) {  // name, then comment
        if (!(flags & text_flag)) continue;
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data.data() + pos, 0, data.size() - pos));
        if (!end) return invalid_data("gzip te kort");
        pos = size_t(end - data.data()) + 1;
    }
    if (flags & 0x02) {
        pos += 2;  // the header checksum is not checked
        if (pos > data.size()) return invalid_data("gzip te kort");
    }
    InflateBitReader reader{data.subspan(pos)};
    // The last four bytes of a single-member file hold its size: a good first guess.
    const size_t size_hint = load_le32(data.data() + data.size() - 4);
    std::vector<uint8_t> out = TRY(inflate_with_hint(reader, limit, size_hint));
    // The trailer guards the data on disk; a damaged file must not pass as a good one.
    if (reader.input.size() - reader.position < 8) return invalid_data("gzip-controlegetal ontbreekt");
    const uint8_t* trailer = reader.input.data() + reader.position;
    if (kChecksumsVerified && crc32(kCrc32Initial, out) != load_le32(trailer))
        return invalid_data("gzip-controlegetal klopt niet");
    if (uint32_t(out.size()) != load_le32(trailer + 4)) return invalid_data("gzip-lengte klopt niet");
    return out;
}

void deflate_put_bits(DeflateBitWriter& writer, uint32_t value, uint32_t count) {
    writer.bit_buffer |= uint64_t(value) << writer.bit_count;
    writer.bit_count += count;
    while (writer.bit_count >= 8) {
        writer.output.push_back(uint8_t(writer.bit_buffer));
        writer.bit_buffer >>= 8;
        writer.bit_count -= 8;
    }
}

void deflate_flush_bits(DeflateBitWriter& writer) {
    if (writer.bit_count > 0) deflate_put_bits(writer, 0, 8 - writer.bit_count);
}

void deflate_put_fixed_symbol(DeflateBitWriter& writer, uint16_t symbol) {
    uint32_t code, length;
    if (symbol < 144) {
        code = 0x30 + symbol;
        length = 8;
    } else if (symbol < 256) {
        code = 0x190 + (symbol - 144u);
        length = 9;
    } else if (symbol < 280) {
        code = symbol - 256u;
        length = 7;
    } else {
        assert(symbol < 288);
        code = 0xC0 + (symbol - 280u);
        length = 8;
    }
    // Huffman codes go out most significant bit first, everything else least first.
    deflate_put_bits(writer, reverse_bits(code, length), length);
}
