// CRC-32 by folding: four 128-bit lanes are multiplied (carry-less) by x^k mod P for
// the distance they travel and merged with the next input, so the CRC of 64 bytes
// costs eight multiplications instead of 64 table walks. A Barrett reduction turns
// the last 128 bits into the 32-bit remainder. All constants are for the reflected
// polynomial 0xEDB88320, with each value bit-reversed to match.
#include "foundation/checksum_x86.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace {

#define ZARN_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

ZARN_CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

}  // namespace

namespace {

inline __m128i fold1_constant() { return _mm_set_epi64x(0x0ccaa009e, 0x1751997d0); }  // 128 bits on

// Folds the 128 bits left in `x0` over the remaining whole 16-byte pieces, then
// reduces them to the 32-bit state.
ZARN_CLMUL_TARGET uint32_t crc32_finish(__m128i x0, const uint8_t* p, size_t size) {
    const __m128i k_fold1 = fold1_constant();
    const __m128i k_64to32 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i k_barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);  // mu, P
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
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

}  // namespace

ZARN_CLMUL_TARGET uint32_t crc32_state_pclmul(uint32_t state, const uint8_t* p, size_t size) {
    const __m128i k_fold4 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);  // 512 bits on
    const __m128i k_fold1 = fold1_constant();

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
    return crc32_finish(x0, p, size);
}

// The same folding four 128-bit lanes to a register: four registers fold 256 bytes
// a round, each lane travelling 2048 bits, and merge a register (512 bits) at a time.
// The four lanes of the last register then fold into its top lane, each by its
// distance from it, and the 128-bit path finishes.
#define ZARN_VPCLMUL_TARGET __attribute__((target("vpclmulqdq,avx512f,avx512bw,avx512vl,pclmul,sse4.1")))

namespace {

ZARN_VPCLMUL_TARGET inline __m512i fold512(__m512i x, __m512i k, __m512i next) {
    // 0x96: the three-way exclusive or.
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00), _mm512_clmulepi64_epi128(x, k, 0x11), next,
                                     0x96);
}

ZARN_VPCLMUL_TARGET inline __m512i load512(const uint8_t* p) { return _mm512_loadu_si512(p); }

ZARN_VPCLMUL_TARGET inline __m512i broadcast128(int64_t hi, int64_t lo) {
    return _mm512_set_epi64(hi, lo, hi, lo, hi, lo, hi, lo);
}

// Lane `n` of `x`. (The masked form: g++'s plain one reads an undefined register and
// warns about it.)
template <int n>
ZARN_VPCLMUL_TARGET inline __m128i lane(__m512i x) {
    return _mm512_maskz_extracti32x4_epi32(0xF, x, n);
}

}  // namespace

ZARN_VPCLMUL_TARGET uint32_t crc32_state_vpclmul(uint32_t state, const uint8_t* p, size_t size) {
    const __m512i k_fold16 = broadcast128(0x1322d1430, 0x11542778a);  // 2048 bits on
    const __m512i k_fold4 = broadcast128(0x1c6e41596, 0x154442bd4);   // 512 bits on

    __m512i x0 = _mm512_xor_si512(load512(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(int(state))));
    __m512i x1 = load512(p + 64);
    __m512i x2 = load512(p + 128);
    __m512i x3 = load512(p + 192);
    p += 256;
    size -= 256;
    while (size >= 256) {
        x0 = fold512(x0, k_fold16, load512(p));
        x1 = fold512(x1, k_fold16, load512(p + 64));
        x2 = fold512(x2, k_fold16, load512(p + 128));
        x3 = fold512(x3, k_fold16, load512(p + 192));
        p += 256;
        size -= 256;
    }
    x0 = fold512(x0, k_fold4, x1);
    x0 = fold512(x0, k_fold4, x2);
    x0 = fold512(x0, k_fold4, x3);
    while (size >= 64) {
        x0 = fold512(x0, k_fold4, load512(p));
        p += 64;
        size -= 64;
    }
    const __m128i k_fold1 = fold1_constant();
    const __m128i k_fold3 = _mm_set_epi64x(0x174359406, 0x3db1ecdc);   // 384 bits on
    const __m128i k_fold2 = _mm_set_epi64x(0x15a546366, 0xf1da05aa);   // 256 bits on
    __m128i last = lane<3>(x0);
    last = fold(lane<2>(x0), k_fold1, last);
    last = _mm_xor_si128(last, fold(lane<1>(x0), k_fold2, _mm_setzero_si128()));
    last = _mm_xor_si128(last, fold(lane<0>(x0), k_fold3, _mm_setzero_si128()));
    return crc32_finish(last, p, size);
}

// Adler-32 in steps of whole vectors. Over a step of n bytes starting with the sum s1,
// s2 grows by n * s1 plus each byte times its distance from the step's end (n down to
// 1). The byte sums come from SAD against zero; the weighted sums from byte-by-weight
// multiply-adds, whose signed 8-bit weights reach 64 at most, so a step of 128 bytes
// splits into halves: the first half's bytes carry 64 more than their weight within
// the half. The running s1 before each step is summed per lane and multiplied by the
// step length at the end of a block. Blocks are sized so that no 32-bit lane can
// overflow before the sums are reduced modulo 65521 (64-bit) at the block's end.
namespace {

constexpr uint32_t kAdlerModulus = 65521;

template <typename Vec>
uint64_t lane_sum(const Vec& v) {
    alignas(32) uint32_t lanes[sizeof(Vec) / 4];
    std::memcpy(lanes, &v, sizeof lanes);
    uint64_t total = 0;
    for (uint32_t lane : lanes) total += lane;
    return total;
}

// What a path's inner loop sums over one block: the running s1 before each step, the
// byte sums of the first halves of the steps (for 128-byte steps only), all the byte
// sums, and the weighted sums.
struct AdlerBlock {
    uint64_t prev = 0;
    uint64_t half = 0;
    uint64_t bytes = 0;
    uint64_t dots = 0;
};

// Runs `block_sums` over blocks of at most `max_block` bytes (whole steps) and reduces
// each block's sums into the running pair.
uint32_t adler_by_blocks(uint32_t adler, const uint8_t* p, size_t size, size_t* done, size_t step, size_t max_block,
                         AdlerBlock (*block_sums)(const uint8_t*, size_t)) {
    uint64_t s1 = adler & 0xFFFF;
    uint64_t s2 = adler >> 16;
    size_t taken = 0;
    while (size - taken >= step) {
        const size_t block = std::min(size - taken, max_block) & ~(step - 1);
        const AdlerBlock sums = block_sums(p + taken, block);
        s2 = (s2 + s1 * block + step * sums.prev + (step / 2) * sums.half + sums.dots) % kAdlerModulus;
        s1 = (s1 + sums.bytes) % kAdlerModulus;
        taken += block;
    }
    *done = taken;
    return uint32_t((s2 << 16) | s1);
}

#define ZARN_WEIGHTS_64_33 64, 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, \
                           40, 39, 38, 37, 36, 35, 34, 33
#define ZARN_WEIGHTS_32_17 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17
#define ZARN_WEIGHTS_127_96 127, 126, 125, 124, 123, 122, 121, 120, 119, 118, 117, 116, 115, 114, 113, 112, 111, 110, \
                            109, 108, 107, 106, 105, 104, 103, 102, 101, 100, 99, 98, 97, 96
#define ZARN_WEIGHTS_95_64 95, 94, 93, 92, 91, 90, 89, 88, 87, 86, 85, 84, 83, 82, 81, 80, 79, 78, 77, 76, 75, 74, 73, 72, \
                           71, 70, 69, 68, 67, 66, 65, 64
#define ZARN_WEIGHTS_63_32 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40, \
                           39, 38, 37, 36, 35, 34, 33, 32
#define ZARN_WEIGHTS_31_0 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, \
                          6, 5, 4, 3, 2, 1, 0
#define ZARN_WEIGHTS_16_1 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1

__attribute__((target("avx2,avxvnni"))) AdlerBlock avx_vnni_block(const uint8_t* q, size_t block) {
    const __m256i w0 = _mm256_setr_epi8(ZARN_WEIGHTS_127_96);
    const __m256i w1 = _mm256_setr_epi8(ZARN_WEIGHTS_95_64);
    const __m256i w2 = _mm256_setr_epi8(ZARN_WEIGHTS_63_32);
    const __m256i w3 = _mm256_setr_epi8(ZARN_WEIGHTS_31_0);
    const __m256i zero = _mm256_setzero_si256();
    __m256i v_s1 = zero, v_prev = zero;
    __m256i d0 = zero, d1 = zero, d2 = zero, d3 = zero;
    for (const uint8_t* end = q + block; q != end; q += 128) {
        const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(q));
        const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(q + 32));
        const __m256i c = _mm256_load_si256(reinterpret_cast<const __m256i*>(q + 64));
        const __m256i d = _mm256_load_si256(reinterpret_cast<const __m256i*>(q + 96));
        v_prev = _mm256_add_epi32(v_prev, v_s1);
        const __m256i first = _mm256_add_epi32(_mm256_sad_epu8(a, zero), _mm256_sad_epu8(b, zero));
        const __m256i second = _mm256_add_epi32(_mm256_sad_epu8(c, zero), _mm256_sad_epu8(d, zero));
        v_s1 = _mm256_add_epi32(v_s1, _mm256_add_epi32(first, second));
        // Four accumulators, so that no dot product waits for the one before.
        d0 = _mm256_dpbusd_avx_epi32(d0, a, w0);
        d1 = _mm256_dpbusd_avx_epi32(d1, b, w1);
        d2 = _mm256_dpbusd_avx_epi32(d2, c, w2);
        d3 = _mm256_dpbusd_avx_epi32(d3, d, w3);
    }
    const __m256i dots = _mm256_add_epi32(_mm256_add_epi32(d0, d1), _mm256_add_epi32(d2, d3));
    // The weights run one short (127 down to 0), so each byte's own value is added once more.
    const uint64_t bytes = lane_sum(v_s1);
    return {lane_sum(v_prev), 0, bytes, lane_sum(dots) + bytes};
}

__attribute__((target("avx2"))) AdlerBlock avx2_block(const uint8_t* q, size_t block) {
    const __m256i hi = _mm256_setr_epi8(ZARN_WEIGHTS_64_33);
    const __m256i lo = _mm256_setr_epi8(ZARN_WEIGHTS_32_17, ZARN_WEIGHTS_16_1);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    __m256i v_s1 = zero, v_prev = zero, d0 = zero, d1 = zero;
    for (const uint8_t* end = q + block; q != end; q += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
        v_prev = _mm256_add_epi32(v_prev, v_s1);
        v_s1 = _mm256_add_epi32(v_s1, _mm256_add_epi32(_mm256_sad_epu8(a, zero), _mm256_sad_epu8(b, zero)));
        d0 = _mm256_add_epi32(d0, _mm256_madd_epi16(_mm256_maddubs_epi16(a, hi), ones));
        d1 = _mm256_add_epi32(d1, _mm256_madd_epi16(_mm256_maddubs_epi16(b, lo), ones));
    }
    return {lane_sum(v_prev), 0, lane_sum(v_s1), lane_sum(_mm256_add_epi32(d0, d1))};
}

__attribute__((target("ssse3"))) AdlerBlock ssse3_block(const uint8_t* q, size_t block) {
    const __m128i hi = _mm_setr_epi8(ZARN_WEIGHTS_32_17);
    const __m128i lo = _mm_setr_epi8(ZARN_WEIGHTS_16_1);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128();
    __m128i v_s1 = zero, v_prev = zero, d0 = zero, d1 = zero;
    for (const uint8_t* end = q + block; q != end; q += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16));
        v_prev = _mm_add_epi32(v_prev, v_s1);
        v_s1 = _mm_add_epi32(v_s1, _mm_add_epi32(_mm_sad_epu8(a, zero), _mm_sad_epu8(b, zero)));
        d0 = _mm_add_epi32(d0, _mm_madd_epi16(_mm_maddubs_epi16(a, hi), ones));
        d1 = _mm_add_epi32(d1, _mm_madd_epi16(_mm_maddubs_epi16(b, lo), ones));
    }
    return {lane_sum(v_prev), 0, lane_sum(v_s1), lane_sum(_mm_add_epi32(d0, d1))};
}

#undef ZARN_WEIGHTS_64_33
#undef ZARN_WEIGHTS_32_17
#undef ZARN_WEIGHTS_16_1
#undef ZARN_WEIGHTS_127_96
#undef ZARN_WEIGHTS_95_64
#undef ZARN_WEIGHTS_63_32
#undef ZARN_WEIGHTS_31_0

}  // namespace

uint32_t adler32_avx_vnni(uint32_t adler, const uint8_t* p, size_t size, size_t* done) {
    return adler_by_blocks(adler, p, size, done, 128, 32768, avx_vnni_block);
}

uint32_t adler32_avx2(uint32_t adler, const uint8_t* p, size_t size, size_t* done) {
    return adler_by_blocks(adler, p, size, done, 64, 32768, avx2_block);
}

uint32_t adler32_ssse3(uint32_t adler, const uint8_t* p, size_t size, size_t* done) {
    return adler_by_blocks(adler, p, size, done, 32, 16384, ssse3_block);
}

#else

uint32_t crc32_state_pclmul(uint32_t, const uint8_t*, size_t) { return 0; }  // never chosen
uint32_t crc32_state_vpclmul(uint32_t, const uint8_t*, size_t) { return 0; }  // never chosen
// Never chosen either: the probe reports none of these instruction sets.
uint32_t adler32_avx_vnni(uint32_t adler, const uint8_t*, size_t, size_t* done) {
    *done = 0;
    return adler;
}
uint32_t adler32_avx2(uint32_t adler, const uint8_t*, size_t, size_t* done) {
    *done = 0;
    return adler;
}
uint32_t adler32_ssse3(uint32_t adler, const uint8_t*, size_t, size_t* done) {
    *done = 0;
    return adler;
}

#endif
