// PNG decoding into 8-bit RGBA, and the chunk writer of the screenshot encoder.
//
// The decoder takes a whole file held in memory. It accepts non-interlaced images
// of every colour type and bit depth of the PNG format and is lenient where checks
// would not change the pixels: chunk CRCs, chunk order and unknown chunks are not
// looked at. Sixteen-bit samples are reduced by taking their high byte (no
// rounding), and transparency comes only from tRNS: palette alphas, or one grey or
// RGB colour key compared with the full raw samples. Gamma, colour profiles and
// background chunks are ignored.
#pragma once

#include "base/error.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct PngImage {
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top down, R G B A
    uint32_t width = 0;
    uint32_t height = 0;
};

// The largest RGBA buffer png_decode makes unless its caller says otherwise:
// 256 MiB, a 4096 x 16384 image. The format's own bounds (width 4096, height
// 65536) would allow 1 GiB, far more than any texture, skin or screenshot needs.
inline constexpr uint64_t kPngMaxRgbaBytes = uint64_t{1} << 28;

// Decodes a whole PNG file. Images whose RGBA pixels would take more than
// max_rgba_bytes are refused before anything is allocated for them.
Result<PngImage> png_decode(std::span<const uint8_t> bytes,
                            uint64_t max_rgba_bytes = kPngMaxRgbaBytes);

// One unfiltered row and the pixel being read from it.
struct PngRowContext {
    std::span<const uint8_t> row;  // the row's bytes, without its filter byte
    uint8_t bit_depth = 8;         // 1, 2, 4, 8 or 16
    uint32_t pixel = 0;            // index of the pixel within the row
    uint8_t channels = 1;          // samples per pixel
    uint8_t bytes_per_sample = 1;  // 2 at depth 16, else 1
};

struct PngSample {
    uint8_t value = 0;  // the sample as 8 bits: the high byte at depth 16, unscaled below 8
    uint16_t raw = 0;   // the sample as stored, for colour-key comparison
};

// Reads one sample of the context's pixel. Depths below 8 (single-channel images
// only) pack pixels most significant bits first and come back unscaled.
PngSample png_read_sample(const PngRowContext& context, uint32_t channel);

// Appends one chunk to out: big-endian data length, the four type bytes, the data
// and the CRC-32 of type and data. type must be exactly four characters.
void png_write_chunk(std::vector<uint8_t>& out, std::string_view type,
                     std::span<const uint8_t> data);
