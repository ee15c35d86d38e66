// The AES-instruction paths behind crypto.h. Callers check `AesCfb8::hardware` first;
// these functions assume the processor has AES-NI and SSSE3.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/crypto.h"

namespace crypto_x86 {
void aes128_block(const uint8_t* round_keys, uint8_t* block);
void cfb8_encrypt(AesCfb8& cipher, uint8_t* data, size_t len);
void cfb8_decrypt(AesCfb8& cipher, uint8_t* data, size_t len);
}  // namespace crypto_x86
