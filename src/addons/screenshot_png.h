// The screenshot encoder: an RGB frame becomes a PNG of three chunks (IHDR, one IDAT,
// IEND) whose rows carry the adaptive filter of least absolute sum and whose zlib
// stream is one fixed-Huffman block found by greedy hash-chain matching.
//
// It trades size for speed: no dynamic Huffman codes, no lazy matching, at most 24
// chain candidates. It writes 8-bit RGB only and serves nothing but screenshots;
// decoding stays with foundation/png.h.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/error.h"

// The filtered image: per row from the top one filter byte (0 None, 1 Sub, 2 Up,
// 3 Average, 4 Paeth) and width x 3 filtered bytes. Each row takes the filter whose
// bytes, read as signed, have the smallest sum of absolute values; the lower number
// wins a tie. `rgb` holds width x height x 3 bytes, rows top down.
std::vector<uint8_t> png_filter_rows_rgb(std::span<const uint8_t> rgb, uint32_t width, uint32_t height);

// A zlib stream (header 78 01, one final fixed-Huffman block, Adler-32) of the data.
// Positions are kept as 32-bit numbers: the data must be shorter than 4 GiB - 1.
std::vector<uint8_t> zlib_compress_fixed(std::span<const uint8_t> data);

// The whole PNG file of an RGB frame. Refused: a buffer shorter than width x height x 3,
// and sizes the format or the compressor cannot hold.
Result<std::vector<uint8_t>> png_encode_rgb(std::span<const uint8_t> rgb, uint32_t width, uint32_t height);
