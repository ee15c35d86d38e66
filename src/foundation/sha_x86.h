// The SHA-instruction block functions behind sha.h; callers check the processor first
// (SHA extensions, SSSE3 and SSE4.1).
#pragma once

#include <cstddef>
#include <cstdint>

namespace sha_x86 {
// Runs `blocks` 64-byte blocks through the state words in place.
void sha1_blocks(uint32_t state[5], const uint8_t* data, size_t blocks);
void sha256_blocks(uint32_t state[8], const uint8_t* data, size_t blocks);
}  // namespace sha_x86
