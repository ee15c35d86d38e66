// x86 paths of the checksums, chosen at run time by checksum.cpp. Internal.
#pragma once

#include <cstddef>
#include <cstdint>

// Advances a raw (not inverted) CRC-32 state over `size` bytes, a multiple of 16 and
// at least 64, by carry-less multiplication. Needs PCLMULQDQ and SSE4.1.
uint32_t crc32_state_pclmul(uint32_t state, const uint8_t* data, size_t size);

// Adler-32 over whole 32-byte groups; returns the new value and leaves fewer than 32
// bytes (`*done` tells how many were taken) for the portable loop. Needs AVX2.
uint32_t adler32_avx2(uint32_t adler, const uint8_t* data, size_t size, size_t* done);
