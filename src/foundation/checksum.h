// The two running checksums of the compressed formats: CRC-32 (ISO 3309, as PNG, ZIP
// and gzip use it) and Adler-32 (the zlib trailer). Both are incremental: pass the
// previous value and the next bytes; start CRC-32 at 0 and Adler-32 at 1.
#pragma once

#include <cstdint>
#include <span>

// False only in fuzz builds: there the decoders compute no checksum and compare none
// (zlib's Adler-32, gzip's CRC-32, the ZIP entries' CRC-32), since a mutated input
// would almost never match and everything behind the check would go unexplored.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr bool kChecksumsVerified = false;
#else
inline constexpr bool kChecksumsVerified = true;
#endif

inline constexpr uint32_t kCrc32Initial = 0;
inline constexpr uint32_t kAdler32Initial = 1;

// CRC-32 with the reflected polynomial 0xEDB88320, pre- and post-inverted, so that
// crc32(crc32(0, a), b) == crc32(0, a ++ b).
uint32_t crc32(uint32_t crc, std::span<const uint8_t> data);

// Adler-32: two sums modulo 65521, the second in the high 16 bits.
uint32_t adler32(uint32_t adler, std::span<const uint8_t> data);
