// SHA-1 and SHA-256 block functions with the processor's SHA extensions. The state
// is kept in the lane order the instructions want (ABCD/E for SHA-1, ABEF/CDGH for
// SHA-256) across all blocks of one call and put back in order at the end.
#include "foundation/sha_x86.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define ZARN_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))

ZARN_SHA_TARGET void sha_x86::sha1_blocks(uint32_t state[5], const uint8_t* data, size_t blocks) {
    // Message words are big-endian and the instructions want word 0 in the top lane.
    const __m128i swap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abcd_save = abcd;
        const __m128i e_save = e0;
        __m128i m[4];
        __m128i previous = abcd;
        // Twenty groups of four rounds. Group g uses message words 4g..4g+3; from
        // group 4 on they come from the four groups before it (m[g % 4] still holds
        // group g - 4 when it is replaced).
#pragma GCC unroll 20
        for (int g = 0; g < 20; ++g) {
            __m128i& mg = m[g % 4];
            if (g < 4) {
                mg = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), swap);
            } else {
                __m128i x = _mm_sha1msg1_epu32(mg, m[(g + 1) % 4]);
                x = _mm_xor_si128(x, m[(g + 2) % 4]);
                mg = _mm_sha1msg2_epu32(x, m[(g + 3) % 4]);
            }
            __m128i e = g == 0 ? _mm_add_epi32(e0, mg) : _mm_sha1nexte_epu32(previous, mg);
            previous = abcd;
            if (g < 5)
                abcd = _mm_sha1rnds4_epu32(abcd, e, 0);
            else if (g < 10)
                abcd = _mm_sha1rnds4_epu32(abcd, e, 1);
            else if (g < 15)
                abcd = _mm_sha1rnds4_epu32(abcd, e, 2);
            else
                abcd = _mm_sha1rnds4_epu32(abcd, e, 3);
        }
        e0 = _mm_sha1nexte_epu32(previous, e_save);
        abcd = _mm_add_epi32(abcd, abcd_save);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

namespace {

constexpr uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

}  // namespace

ZARN_SHA_TARGET void sha_x86::sha256_blocks(uint32_t state[8], const uint8_t* data, size_t blocks) {
    const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abef_save = abef;
        const __m128i cdgh_save = cdgh;
        __m128i m[4];
        // Sixteen groups of four rounds; from group 4 on, group g's words come from
        // the groups g - 4 to g - 1 (m[g % 4] still holds group g - 4).
#pragma GCC unroll 16
        for (int g = 0; g < 16; ++g) {
            __m128i& mg = m[g % 4];
            if (g < 4) {
                mg = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)), swap);
            } else {
                __m128i x = _mm_sha256msg1_epu32(mg, m[(g + 1) % 4]);
                x = _mm_add_epi32(x, _mm_alignr_epi8(m[(g + 3) % 4], m[(g + 2) % 4], 4));
                mg = _mm_sha256msg2_epu32(x, m[(g + 3) % 4]);
            }
            __m128i k = _mm_add_epi32(mg, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kK + 4 * g)));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, k);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(k, 0x0E));
        }
        abef = _mm_add_epi32(abef, abef_save);
        cdgh = _mm_add_epi32(cdgh, cdgh_save);
    }
    __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

#else

#include <cstdlib>

// No SHA instructions on this architecture: the portable code is always chosen.
void sha_x86::sha1_blocks(uint32_t*, const uint8_t*, size_t) { std::abort(); }
void sha_x86::sha256_blocks(uint32_t*, const uint8_t*, size_t) { std::abort(); }

#endif
