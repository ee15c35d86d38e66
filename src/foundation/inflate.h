// DEFLATE decoding (raw, zlib-wrapped and gzip-wrapped) and the one bit-writing step
// of the compressor that other code shares: the fixed-Huffman symbol writer.
//
// Every decoding call takes an output limit from its caller; output that would pass it
// is an error, so a small input cannot claim unbounded memory. Nothing is reserved from
// the limit itself: the output grows with what the stream really produces.
#pragma once

#include "base/error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Bits are taken least significant first. After a stream, `position` is the index of
// the first byte from which no bit was taken (a zlib trailer starts there), and the
// buffer holds fewer than 8 leftover bits of the byte before it.
struct InflateBitReader {
    std::span<const uint8_t> input;
    size_t position = 0;
    uint32_t bit_buffer = 0;
    uint32_t bit_count = 0;
};

// A canonical Huffman code as counts per code length plus the symbols in canonical
// order. The fast decoder builds its lookup tables from the same lengths; this form
// serves the one-bit-at-a-time decoder below.
struct HuffmanTable {
    uint16_t counts[16] = {};      // counts[0] is always 0
    std::vector<uint16_t> symbols; // symbols with a non-zero length, canonical order
};

// Output limits of the wrappers.
inline constexpr size_t kGzipOutputLimit = 0x10000000;  // 256 MiB

// Decodes a raw DEFLATE stream from the reader's position up to and including the
// block with BFINAL set. Output longer than `limit` is refused.
Result<std::vector<uint8_t>> inflate_raw(InflateBitReader& reader, size_t limit);

// zlib stream (header, DEFLATE data, Adler-32). The output is at most `expected_size`
// bytes; a shorter output is not refused here.
Result<std::vector<uint8_t>> zlib_decompress(std::span<const uint8_t> data, size_t expected_size);

// The first member of a gzip file, checked against its trailer's CRC-32 and size;
// output longer than `limit` is refused.
Result<std::vector<uint8_t>> gzip_decompress(std::span<const uint8_t> data, size_t limit = kGzipOutputLimit);

// Builds a canonical code from code lengths (each 0 to 15) indexed by symbol. An
// over-subscribed set fails; an incomplete one, even an empty one, is accepted.
Result<HuffmanTable> inflate_build_table(std::span<const uint8_t> lengths);

// Decodes one symbol a bit at a time (slow; the decoder proper uses lookup tables).
Result<uint16_t> inflate_decode_symbol(const HuffmanTable& table, InflateBitReader& reader);

// Pending bits of a compressor, the oldest in bit 0; fewer than 8 between calls.
struct DeflateBitWriter {
    std::vector<uint8_t> output;
    uint64_t bit_buffer = 0;
    uint32_t bit_count = 0;
};

// Appends the fixed Huffman code of a literal/length symbol (0 to 287).
void deflate_put_fixed_symbol(DeflateBitWriter& writer, uint16_t symbol);

// Appends `count` (at most 32) bits of `value`, least significant first: block headers,
// extra bits and (already reversed) codes go in this way.
void deflate_put_bits(DeflateBitWriter& writer, uint32_t value, uint32_t count);

// Pads the pending bits with zeros up to a byte boundary and appends them.
void deflate_flush_bits(DeflateBitWriter& writer);
