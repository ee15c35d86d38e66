// Reversal of the five PNG row filters, with a portable core and SSSE3 paths for
// the Paeth filter of 3- and 4-byte pixels, which is the slow one. Every path
// yields the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PngFilterPath { Portable, Ssse3 };

// The best path for this processor; read once per decode so tests can switch paths.
PngFilterPath png_filter_path();

// Reconstructs len bytes of one row. filter is 0 to 4; dst may equal src, lie before
// it in the same buffer (bytes are read before anything at or after them is written),
// or not overlap it; prior is the reconstructed row above, or null for the first
// row; bpp is the filter's bytes per pixel (1 to 8).
void png_unfilter_row(PngFilterPath path, uint8_t filter, uint8_t* dst, const uint8_t* src,
                      const uint8_t* prior, size_t len, size_t bpp);
