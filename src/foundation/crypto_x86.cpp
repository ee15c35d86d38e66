// AES-128 with the processor's AES instructions, and the two CFB8 loops built on it.
//
// Encryption is a chain: each register ends with the previous ciphertext byte, so one
// block must finish before the next can start. The loop keeps the register in a
// vector register and moves the new byte in with byte shifts, so the chain is the
// AES rounds plus one byte shift and one XOR per byte.
//
// Decryption knows every register in advance (they are windows over the ciphertext),
// so it runs sixteen independent blocks at a time and hides the AES latency.
#include "foundation/crypto_x86.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define ZARN_AES_TARGET __attribute__((target("aes,ssse3")))

namespace {

struct RoundKeys {
    __m128i k[11];
};

ZARN_AES_TARGET inline RoundKeys load_round_keys(const uint8_t* rk) {
    RoundKeys keys;
    for (int i = 0; i < 11; ++i) keys.k[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rk + 16 * i));
    return keys;
}

// The rounds after the first key addition.
ZARN_AES_TARGET inline __m128i aes_rounds(const RoundKeys& keys, __m128i x) {
#pragma GCC unroll 9
    for (int i = 1; i < 10; ++i) x = _mm_aesenc_si128(x, keys.k[i]);
    return _mm_aesenclast_si128(x, keys.k[10]);
}

// The register after one step: shifted one byte towards the front, with the byte
// already placed at the end of `byte_at_end` (the ciphertext byte) in its last position.
ZARN_AES_TARGET inline __m128i shift_in(__m128i reg, __m128i byte_at_end) {
    return _mm_xor_si128(_mm_srli_si128(reg, 1), byte_at_end);
}

ZARN_AES_TARGET inline __m128i byte_to_end(uint8_t b) { return _mm_slli_si128(_mm_cvtsi32_si128(b), 15); }

// One encryption step. The ciphertext byte is the plaintext byte XOR the first output
// byte, and it enters the register at the end: moving the output's first byte to the
// end (a byte shift) and XORing it there does both at once. `keyed` is the register
// with round key 0 already added; everything that does not depend on the output,
// round key 0 included, is computed beside the chain.
ZARN_AES_TARGET inline void encrypt_step(const RoundKeys& keys, __m128i& reg, __m128i& keyed, uint8_t plain) {
    __m128i out = _mm_slli_si128(aes_rounds(keys, keyed), 15);
    __m128i shifted = shift_in(reg, byte_to_end(plain));
    __m128i shifted_keyed = _mm_xor_si128(shifted, keys.k[0]);
    // Left alone the compiler folds this back into reg ^ k0, one more step on the chain.
    __asm__("" : "+x"(shifted_keyed));
    reg = _mm_xor_si128(shifted, out);
    keyed = _mm_xor_si128(shifted_keyed, out);
}

}  // namespace

ZARN_AES_TARGET void crypto_x86::aes128_block(const uint8_t* round_keys, uint8_t* block) {
    RoundKeys keys = load_round_keys(round_keys);
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    x = aes_rounds(keys, _mm_xor_si128(x, keys.k[0]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block), x);
}

ZARN_AES_TARGET void crypto_x86::cfb8_encrypt(AesCfb8& cipher, uint8_t* data, size_t len) {
    RoundKeys keys = load_round_keys(cipher.round_keys.data());
    __m128i reg = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cipher.shift_register.data()));
    __m128i keyed = _mm_xor_si128(reg, keys.k[0]);
    size_t i = 0;
    for (; i + 16 <= len; i += 16) {
#pragma GCC unroll 16
        for (int j = 0; j < 16; ++j) encrypt_step(keys, reg, keyed, data[i + j]);
        // After sixteen steps the register holds exactly these sixteen ciphertext bytes.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(data + i), reg);
    }
    for (; i < len; ++i) {
        encrypt_step(keys, reg, keyed, data[i]);
        data[i] = static_cast<uint8_t>(_mm_cvtsi128_si32(_mm_srli_si128(reg, 15)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cipher.shift_register.data()), reg);
}

ZARN_AES_TARGET void crypto_x86::cfb8_decrypt(AesCfb8& cipher, uint8_t* data, size_t len) {
    RoundKeys keys = load_round_keys(cipher.round_keys.data());
    // The last sixteen ciphertext bytes before position i; the data is overwritten
    // with plaintext, so the ciphertext window is kept here.
    __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cipher.shift_register.data()));
    size_t i = 0;
    for (; i + 16 <= len; i += 16) {
        __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        __m128i b[16];
        // The register of byte i + j: prev[j..15] followed by cur[0..j-1].
        b[0] = prev;
        b[1] = _mm_alignr_epi8(cur, prev, 1);
        b[2] = _mm_alignr_epi8(cur, prev, 2);
        b[3] = _mm_alignr_epi8(cur, prev, 3);
        b[4] = _mm_alignr_epi8(cur, prev, 4);
        b[5] = _mm_alignr_epi8(cur, prev, 5);
        b[6] = _mm_alignr_epi8(cur, prev, 6);
        b[7] = _mm_alignr_epi8(cur, prev, 7);
        b[8] = _mm_alignr_epi8(cur, prev, 8);
        b[9] = _mm_alignr_epi8(cur, prev, 9);
        b[10] = _mm_alignr_epi8(cur, prev, 10);
        b[11] = _mm_alignr_epi8(cur, prev, 11);
        b[12] = _mm_alignr_epi8(cur, prev, 12);
        b[13] = _mm_alignr_epi8(cur, prev, 13);
        b[14] = _mm_alignr_epi8(cur, prev, 14);
        b[15] = _mm_alignr_epi8(cur, prev, 15);
        for (int j = 0; j < 16; ++j) b[j] = _mm_xor_si128(b[j], keys.k[0]);
        for (int r = 1; r < 10; ++r) {
#pragma GCC unroll 16
            for (int j = 0; j < 16; ++j) b[j] = _mm_aesenc_si128(b[j], keys.k[r]);
        }
        for (int j = 0; j < 16; ++j) b[j] = _mm_aesenclast_si128(b[j], keys.k[10]);
        // Gather the first byte of each output block into one vector, in order.
        __m128i p[8], q[4], w[2];
        for (int j = 0; j < 8; ++j) p[j] = _mm_unpacklo_epi8(b[2 * j], b[2 * j + 1]);
        for (int j = 0; j < 4; ++j) q[j] = _mm_unpacklo_epi16(p[2 * j], p[2 * j + 1]);
        for (int j = 0; j < 2; ++j) w[j] = _mm_unpacklo_epi32(q[2 * j], q[2 * j + 1]);
        __m128i mask = _mm_unpacklo_epi64(w[0], w[1]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(data + i), _mm_xor_si128(cur, mask));
        prev = cur;
    }
    for (; i < len; ++i) {
        __m128i out = aes_rounds(keys, _mm_xor_si128(prev, keys.k[0]));
        uint8_t in = data[i];
        data[i] = static_cast<uint8_t>(in ^ _mm_cvtsi128_si32(out));
        prev = shift_in(prev, byte_to_end(in));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cipher.shift_register.data()), prev);
}

#else

#include <cstdlib>

// No AES instructions on this architecture: the hardware flag is never set.
void crypto_x86::aes128_block(const uint8_t*, uint8_t*) { std::abort(); }
void crypto_x86::cfb8_encrypt(AesCfb8&, uint8_t*, size_t) { std::abort(); }
void crypto_x86::cfb8_decrypt(AesCfb8&, uint8_t*, size_t) { std::abort(); }

#endif
