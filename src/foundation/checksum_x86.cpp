// CRC-32 by folding: four 128-bit lanes are multiplied (carry-less) by x^k mod P for
// the distance they travel and merged with the next input, so the CRC of 64 bytes
// costs eight multiplications instead of 64 table walks. A Barrett reduction turns
// the last 128 bits into the 32-bit remainder. All constants are for the reflected
// polynomial 0xEDB88320, with each value bit-reversed to match.
#include "foundation/checksum_x86.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>

namespace {

#define ZARN_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

ZARN_CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

}  // namespace

ZARN_CLMUL_TARGET uint32_t crc32_state_pclmul(uint32_t state, const uint8_t* p, size_t size) {
    const __m128i k_fold4 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);  // 512 bits on
    const __m128i k_fold1 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);  // 128 bits on
    const __m128i k_64to32 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i k_barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);  // mu, P
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(state)));
    __m128i x1 = load(p + 16);
    __m128i x2 = load(p + 32);
    __m128i x3 = load(p + 48);
    p += 64;
    size -= 64;
    while (size >= 64) {
        x0 = fold(x0, k_fold4, load(p));
        x1 = fold(x1, k_fold4, load(p + 16));
        x2 = fold(x2, k_fold4, load(p + 32));
        x3 = fold(x3, k_fold4, load(p + 48));
        p += 64;
        size -= 64;
    }
    x0 = fold(x0, k_fold1, x1);
    x0 = fold(x0, k_fold1, x2);
    x0 = fold(x0, k_fold1, x3);
    while (size >= 16) {
        x0 = fold(x0, k_fold1, load(p));
        p += 16;
        size -= 16;
    }
    // 128 to 64 bits (also appends the 32 zero bits the remainder needs).
    x0 = _mm_xor_si128(_mm_clmulepi64_si128(k_fold1, x0, 0x01), _mm_srli_si128(x0, 8));
    // 64 to 32 bits.
    x0 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x0, mask32), k_64to32, 0x00), _mm_srli_si128(x0, 4));
    // Barrett reduction.
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x0, mask32), k_barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), k_barrett, 0x00);
    return uint32_t(_mm_extract_epi32(_mm_xor_si128(t, x0), 1));
}

// Adler-32, 32 bytes per step: one SAD gives the byte sum for s1, one multiply-add
// with the weights 32..1 gives each byte's share of s2, and the running s1 before
// each step is summed separately and multiplied by 32 at the end. 5536 bytes (173
// steps) keep every 32-bit lane below overflow before the modulo.
__attribute__((target("avx2"))) uint32_t adler32_avx2(uint32_t adler, const uint8_t* p, size_t size, size_t* done) {
    constexpr uint32_t kBase = 65521;
    constexpr size_t kBlock = 5536;
    uint64_t s1 = adler & 0xFFFF;
    uint64_t s2 = adler >> 16;
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                                             14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    alignas(32) uint32_t lanes[3][8];
    auto sum_lanes = [&lanes](int which) {
        uint64_t total = 0;
        for (uint32_t lane : lanes[which]) total += lane;
        return total;
    };
    size_t taken = 0;
    while (size - taken >= 32) {
        const size_t block = std::min(size - taken, kBlock) & ~size_t(31);
        __m256i v_s1 = zero, v_s2 = zero, v_prev = zero;
        for (size_t k = 0; k < block; k += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + taken + k));
            v_prev = _mm256_add_epi32(v_prev, v_s1);
            v_s1 = _mm256_add_epi32(v_s1, _mm256_sad_epu8(v, zero));
            v_s2 = _mm256_add_epi32(v_s2, _mm256_madd_epi16(_mm256_maddubs_epi16(v, weights), ones));
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[0]), v_s1);
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[1]), v_s2);
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[2]), v_prev);
        s2 = (s2 + s1 * block + 32 * sum_lanes(2) + sum_lanes(1)) % kBase;
        s1 = (s1 + sum_lanes(0)) % kBase;
        taken += block;
    }
    *done = taken;
    return uint32_t((s2 << 16) | s1);
}

#else

uint32_t crc32_state_pclmul(uint32_t, const uint8_t*, size_t) { return 0; }  // never chosen
uint32_t adler32_avx2(uint32_t adler, const uint8_t*, size_t, size_t* done) {
    *done = 0;
    return adler;
}

#endif
