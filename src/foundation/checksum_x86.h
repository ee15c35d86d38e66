// x86 paths of the checksums, chosen at run time by checksum.cpp. Internal.
#pragma once

#include <cstddef>
#include <cstdint>

// Advances a raw (not inverted) CRC-32 state over `size` bytes, a multiple of 16 and
// at least 64, by carry-less multiplication. Needs PCLMULQDQ and SSE4.1.
uint32_t crc32_state_pclmul(uint32_t state, const uint8_t* data, size_t size);
// The same over at least 256 bytes (a multiple of 16) with 512-bit registers. Needs
// VPCLMULQDQ, AVX-512 F, BW and VL, and PCLMULQDQ and SSE4.1.
uint32_t crc32_state_vpclmul(uint32_t state, const uint8_t* data, size_t size);

// Adler-32 over whole steps (128, 64 and 32 bytes); each returns the new value and
// leaves the bytes past its last whole step (`*done` tells how many were taken) for a
// narrower path. Need AVX-VNNI, AVX2 and SSSE3 in that order; the first also needs
// `data` aligned to 32 bytes.
uint32_t adler32_avx_vnni(uint32_t adler, const uint8_t* data, size_t size, size_t* done);
uint32_t adler32_avx2(uint32_t adler, const uint8_t* data, size_t size, size_t* done);
uint32_t adler32_ssse3(uint32_t adler, const uint8_t* data, size_t size, size_t* done);
