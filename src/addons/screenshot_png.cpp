/*
 * Turns an RGB frame into the bytes of a PNG file. png_encode_rgb checks the sizes, lets
 * png_filter_rows_rgb choose a filter for each row, and passes the filtered rows to
 * zlib_compress_fixed, whose stream becomes the one IDAT chunk. compress_block does the matching
 * and writes through a FastBitWriter into a buffer that zlib_compress_fixed has already sized, so
 * the size formula there and the bits written here must stay in step. The code tables are built on
 * first use and then only read.
 */
#include "addons/screenshot_png.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "foundation/byte_order.h"
#include "foundation/checksum.h"
#include "foundation/inflate.h"
#include "foundation/png.h"

namespace {

// Also the distance from a byte to the same channel of the pixel on its left, which the Sub,
// Average and Paeth filters use.
constexpr size_t kBytesPerPixel = 3;

// |x| of the byte read as a signed 8-bit number: 0x80..0xFF count 128 down to 1.
inline uint32_t signed_magnitude(uint8_t x) { return x < 128 ? x : 256u - x; }

// Picks whichever of left (a), above (b) and upper left (c) lies nearest to a + b - c, with ties
// going to a, then b. The sum is an int because it can leave the byte range: 200 + 200 - 50 = 350.
// For a = 10, b = 20, c = 15 the estimate is 15, so c is returned.
inline uint8_t paeth(uint8_t a, uint8_t b, uint8_t c) {
    const int p = int(a) + int(b) - int(c);
    const int pa = std::abs(p - int(a)), pb = std::abs(p - int(b)), pc = std::abs(p - int(c));
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// One candidate filter of a row into `out` (length L); prior is the row above or zeros.
// Kept as separate loops so the compiler can vectorise each.
void filter_row(uint8_t type, const uint8_t* row, const uint8_t* prior, size_t length, uint8_t* out) {
    // The first pixel has no left neighbour, so its bytes get loops of their own that treat the
    // left as 0 and never read before the row.
    const size_t head = std::min(kBytesPerPixel, length);
    switch (type) {
        case 0:
            std::memcpy(out, row, length);
            break;
        case 1:
            for (size_t i = 0; i < head; ++i) out[i] = row[i];
            for (size_t i = head; i < length; ++i) out[i] = uint8_t(row[i] - row[i - kBytesPerPixel]);
            break;
        case 2:
            for (size_t i = 0; i < length; ++i) out[i] = uint8_t(row[i] - prior[i]);
            break;
        case 3:
            for (size_t i = 0; i < head; ++i) out[i] = uint8_t(row[i] - (prior[i] >> 1));
            // The sum keeps its ninth bit before halving: 200 + 100 gives 150, where a byte sum
            // would have wrapped to 44.
            for (size_t i = head; i < length; ++i)
                out[i] = uint8_t(row[i] - ((unsigned(row[i - kBytesPerPixel]) + prior[i]) >> 1));
            break;
        default:
            // With left and upper left both 0 the predictor comes out as the byte above, so the
            // first pixel is filtered as in type 2.
            for (size_t i = 0; i < head; ++i) out[i] = uint8_t(row[i] - paeth(0, prior[i], 0));
            for (size_t i = head; i < length; ++i)
                out[i] = uint8_t(row[i] - paeth(row[i - kBytesPerPixel], prior[i], prior[i - kBytesPerPixel]));
            break;
    }
}

// Small differences either side of zero count as small: the bytes 0x01 and 0xFF add 1 each.
uint64_t score_of(const uint8_t* bytes, size_t length) {
    uint64_t sum = 0;
    for (size_t i = 0; i < length; ++i) sum += signed_magnitude(bytes[i]);
    return sum;
}

// ---- The compressor ----

constexpr uint32_t kWindow = 32768;
// Gives a position's slot in the prev table; masking works as a modulo because the window is a
// power of two.
constexpr uint32_t kWindowMask = kWindow - 1;
// Marks "no position" in the head and prev tables, so no real position may reach this value;
// png_encode_rgb refuses images that large.
constexpr uint32_t kEmpty = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kMaxMatch = 258;
constexpr uint32_t kChainLimit = 24;

// A code and its extra bits as one value for the bit writer, least significant first.
struct BitCode {
    uint32_t bits = 0;
    uint32_t count = 0;
};

// Entry i belongs to symbol 257 + i, and kLengthExtra[i] says how many bits then pick the exact
// length: base 11 with one extra bit covers 11 and 12.
constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistanceBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                    33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Mirrors the lowest `length` bits, since Huffman codes go out from their top bit while the bit
// writer starts at the bottom: 01101 becomes 10110.
uint32_t reversed(uint32_t code, uint32_t length) {
    uint32_t out = 0;
    for (uint32_t i = 0; i < length; ++i) out |= ((code >> i) & 1u) << (length - 1 - i);
    return out;
}

// The bits the shared fixed-code writer puts out for one symbol, taken from it once so
// that the hot loop can write a symbol and its extra bits in one step.
BitCode fixed_symbol_bits(uint16_t symbol) {
    DeflateBitWriter writer;
    deflate_put_fixed_symbol(writer, symbol);
    BitCode code;
    // Finished bytes hold the first bits, so they go lowest; the bits still pending in the writer
    // are placed above them.
    for (size_t i = 0; i < writer.output.size(); ++i) code.bits |= uint32_t(writer.output[i]) << (8 * i);
    code.bits |= uint32_t(writer.bit_buffer) << (8 * writer.output.size());
    code.count = uint32_t(8 * writer.output.size()) + writer.bit_count;
    return code;
}

struct FixedCodes {
    std::array<BitCode, 256> literal{};
    std::array<BitCode, kMaxMatch + 1> length{};  // symbol and extra bits, by match length
    // One entry can serve 128 distances because above 256 the codes change only at multiples of
    // 128 (257, 385, 513 less one). Distance 257 uses slot 258 and distance 32768 the last slot,
    // 511.
    std::array<uint8_t, 512> distance_code{};     // by distance - 1 below 256, else 256 + (distance - 1) / 128
};

FixedCodes build_fixed_codes() {
    FixedCodes codes;
    for (uint16_t s = 0; s < 256; ++s) codes.literal[s] = fixed_symbol_bits(s);
    for (uint32_t len = kMinMatch; len <= kMaxMatch; ++len) {
        size_t i = kLengthBase.size() - 1;
        while (kLengthBase[i] > len) --i;
        // 258 has a code of its own, though 227 + 31 would fit the code before it.
        const BitCode symbol = fixed_symbol_bits(uint16_t(257 + i));
        // The extra bits sit above the symbol. Length 12 finds i = 8 with base 11, so symbol 265
        // is followed by the single extra bit 1.
        codes.length[len] = {symbol.bits | ((len - kLengthBase[i]) << symbol.count), symbol.count + kLengthExtra[i]};
    }
    for (uint32_t d = 1; d <= kWindow; ++d) {
        size_t code = 0;
        while (code + 1 < kDistanceBase.size() && kDistanceBase[code + 1] <= d) ++code;
        if (d <= 256) codes.distance_code[d - 1] = uint8_t(code);
        else codes.distance_code[256 + ((d - 1) >> 7)] = uint8_t(code);
    }
    return codes;
}

// Several writer threads may arrive here together; the language initialises a local static once
// and makes the others wait.
const FixedCodes& fixed_codes() {
    static const FixedCodes codes = build_fixed_codes();
    return codes;
}

// Takes distances 1 to 32768. Distance 100 has code 13 (base 97, five extra bits): 13 reversed is
// 22, the offset 3 goes above it as 96, and the result is 118 in 10 bits.
inline BitCode distance_bits(const FixedCodes& codes, uint32_t distance) {
    const uint32_t code = distance <= 256 ? codes.distance_code[distance - 1] : codes.distance_code[256 + ((distance - 1) >> 7)];
    // Distance codes are five-bit Huffman codes: most significant bit first.
    return {reversed(code, 5) | ((distance - kDistanceBase[code]) << 5), 5u + kDistanceExtra[code]};
}

// Bits packed from the least significant end into a buffer sized for the worst case, so
// each put is one unaligned 8-byte store with no bounds check.
struct FastBitWriter {
    uint8_t* out = nullptr;
    size_t position = 0;
    uint64_t bits = 0;
    uint32_t count = 0;  // pending bits, fewer than 8 between puts

    // The value must have no bits set at or above `length`, or they would corrupt the next put.
    // The largest put is a match of 13 length bits and 18 distance bits, which with 7 pending bits
    // makes 38 and fits the 64-bit store.
    void put(uint32_t value, uint32_t length) {
        bits |= uint64_t(value) << count;
        count += length;
        // Stores eight bytes each time but advances only by the complete ones; the next put
        // overwrites the rest. The buffer therefore needs eight bytes of room from `position`.
        std::memcpy(out + position, &bits, sizeof(bits));
        const uint32_t whole = count >> 3;
        position += whole;
        bits = whole == 8 ? 0 : bits >> (whole * 8);
        count &= 7;
    }
    // Pads the last partial byte with zero bits, so it belongs after the final put.
    void flush() {
        if (count > 0) out[position++] = uint8_t(bits);
        bits = 0;
        count = 0;
    }
};

// Reads three bytes, so the caller needs p + 2 inside the data. The result stays below 32768, the
// size of the head table; different triples can share a hash, which is why candidates are compared
// byte by byte.
inline uint32_t hash_at(const uint8_t* d) { return ((uint32_t(d[0]) & 0x1F) << 10) ^ (uint32_t(d[1]) << 5) ^ d[2]; }

// Bytes equal from the start, at most `limit`, compared eight at a time.
inline uint32_t match_length(const uint8_t* a, const uint8_t* b, uint32_t limit) {
    uint32_t k = 0;
    while (k + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        // The first differing bit divided by 8 is the number of equal leading bytes: bit 19 means
        // two bytes matched.
        if (const uint64_t diff = x ^ y) {
            if constexpr (std::endian::native == std::endian::little) return k + uint32_t(std::countr_zero(diff)) / 8;
            else return k + uint32_t(std::countl_zero(diff)) / 8;
        }
        k += 8;
    }
    while (k < limit && a[k] == b[k]) ++k;
    return k;
}

// Greedy matching: head holds the newest position for each hash, and prev links a position to the
// older one with the same hash. Each step writes either a literal or the longest match found among
// the candidates. Empty input still yields a valid block of header and end symbol.
void compress_block(std::span<const uint8_t> data, FastBitWriter& writer) {
    const FixedCodes& codes = fixed_codes();
    // Block header: final, type 01.
    writer.put(0b011, 3);
    std::vector<uint32_t> head(kWindow, kEmpty), prev(kWindow, kEmpty);
    const uint8_t* d = data.data();
    const uint32_t n = uint32_t(data.size());
    uint32_t p = 0;
    while (p < n) {
        // The last one or two bytes can neither be hashed nor form a match, so they go out as
        // literals.
        if (n - p < kMinMatch) {
            const BitCode& lit = codes.literal[d[p]];
            writer.put(lit.bits, lit.count);
            ++p;
            continue;
        }
        const uint32_t h = hash_at(d + p);
        const uint32_t first = head[h];
        uint32_t best = 0, best_distance = 0;
        if (first != kEmpty) {
            const uint32_t max = std::min(kMaxMatch, n - p);
            uint32_t c = first;
            for (uint32_t examined = 0; examined < kChainLimit && p - c <= kWindow; ++examined) {
                // A candidate can beat the best length only if it also agrees at that offset, so
                // one byte comparison rejects many before the full one.
                const uint32_t k0 = std::min(best, max - 1);
                if (d[c + k0] == d[p + k0]) {
                    const uint32_t length = match_length(d + c, d + p, max);
                    if (length > best) {
                        best = length;
                        best_distance = p - c;
                        if (length == max) break;
                    }
                }
                const uint32_t next = prev[c & kWindowMask];
                // Slots of prev are reused after 32768 positions and may hold a newer position.
                // Following only smaller ones ends such a chain and keeps p - c from wrapping.
                if (next == kEmpty || next >= c) break;
                c = next;
            }
        }
        // Entered after the search: earlier, p would find itself at distance 0, and the slot it
        // shares with p - 32768 would lose the link the search may still need.
        prev[p & kWindowMask] = first;
        head[h] = p;
        if (best >= kMinMatch) {
            const BitCode& len = codes.length[best];
            const BitCode dist = distance_bits(codes, best_distance);
            writer.put(len.bits | (dist.bits << len.count), len.count + dist.count);
            // Hashing q reads up to q + 2, so the last position entered is n - 3. Entering the
            // bytes inside the match lets later matches start there.
            const uint32_t end = std::min(p + best, n - 2);
            for (uint32_t q = p + 1; q < end; ++q) {
                const uint32_t hq = hash_at(d + q);
                prev[q & kWindowMask] = head[hq];
                head[hq] = q;
            }
            p += best;
        } else {
            const BitCode& lit = codes.literal[d[p]];
            writer.put(lit.bits, lit.count);
            ++p;
        }
    }
    // End of block: symbol 256, seven zero bits.
    writer.put(0, 7);
    writer.flush();
}

}  // namespace

std::vector<uint8_t> png_filter_rows_rgb(std::span<const uint8_t> rgb, uint32_t width, uint32_t height) {
    const size_t length = size_t{width} * kBytesPerPixel;
    std::vector<uint8_t> out((length + 1) * height);
    // Rows without pixels score 0 for every filter: each is the single byte 0.
    if (length == 0) return out;
    std::vector<uint8_t> zeros(length, 0);
    std::array<std::vector<uint8_t>, 5> candidates;
    for (auto& candidate : candidates) candidate.resize(length);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = rgb.data() + y * length;
        // Predictions use the unfiltered row above, which is what a decoder has rebuilt by then;
        // the top row is predicted from zeros.
        const uint8_t* prior = y == 0 ? zeros.data() : row - length;
        uint8_t best_type = 0;
        uint64_t best_score = std::numeric_limits<uint64_t>::max();
        for (uint8_t type = 0; type < 5; ++type) {
            filter_row(type, row, prior, length, candidates[type].data());
            const uint64_t score = score_of(candidates[type].data(), length);
            if (score < best_score) {
                best_score = score;
                best_type = type;
            }
        }
        uint8_t* target = out.data() + y * (length + 1);
        target[0] = best_type;
        if (length > 0) std::memcpy(target + 1, candidates[best_type].data(), length);
    }
    return out;
}

// The size estimate holds with matches too: the shortest, three bytes, costs at most 7 + 18 = 25
// bits against 27 for three nine-bit literals.
std::vector<uint8_t> zlib_compress_fixed(std::span<const uint8_t> data) {
    // Nine bits per literal at worst, the block's ten bits of header and end, and
    // room for the writer's last eight-byte store.
    std::vector<uint8_t> out(2 + data.size() / 8 * 9 + data.size() % 8 * 2 + 4 + 16);
    // A zlib header read as one big-endian number must divide by 31: 0x7801 is 30721 = 31 x 991.
    out[0] = 0x78;
    out[1] = 0x01;
    FastBitWriter writer{out.data(), 2};
    compress_block(data, writer);
    // The checksum covers the uncompressed data and is stored with its high byte first.
    const uint32_t adler = adler32(kAdler32Initial, data);
    const uint8_t trailer[4] = {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8), uint8_t(adler)};
    std::memcpy(out.data() + writer.position, trailer, 4);
    out.resize(writer.position + 4);
    return out;
}

Result<std::vector<uint8_t>> png_encode_rgb(std::span<const uint8_t> rgb, uint32_t width, uint32_t height) {
    constexpr uint32_t kPngMaxSide = 0x7FFFFFFF;
    if (width > kPngMaxSide || height > kPngMaxSide) return invalid_data("beeld te groot voor PNG");
    // Computed in 64 bits; with both sides at their limit the product stays just below 2^64, so
    // the comparison after it is reliable.
    const uint64_t filtered = (uint64_t{width} * kBytesPerPixel + 1) * height;
    if (filtered >= kEmpty) return invalid_data("beeld te groot voor PNG");
    if (rgb.size() < uint64_t{width} * height * kBytesPerPixel) return invalid_data("te weinig beeldpunten");
    const std::vector<uint8_t> rows = png_filter_rows_rgb(rgb, width, height);
    const std::vector<uint8_t> stream = zlib_compress_fixed(rows);

    std::vector<uint8_t> png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // 25 is the IHDR chunk, 13 bytes of data plus 12 of length, type and CRC; the other two chunks
    // add 12 each.
    png.reserve(png.size() + 25 + 12 + stream.size() + 12);
    // Bytes 10 to 12 stay zero: the standard compression and filter methods, and no interlacing.
    uint8_t header[13] = {};
    store_be32(header, width);
    store_be32(header + 4, height);
    header[8] = 8;  // bit depth
    header[9] = 2;  // RGB
    png_write_chunk(png, "IHDR", header);
    png_write_chunk(png, "IDAT", stream);
    png_write_chunk(png, "IEND", {});
    return png;
}
