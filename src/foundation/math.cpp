/*
 * Turns byte strings into table hashes, version texts into number lists and random bytes into
 * hexadecimal ids, and multiplies 4x4 matrices. The functions keep no state between calls;
 * random_hex_id builds on hex_encode, the rest stand alone. Both matrix functions spell out each
 * addition as its own step, because float sums depend on their order.
 */
#include "foundation/math.h"

#include <bit>
#include <cassert>
#include <cstdlib>
#include <cstring>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#define ZARN_MAT4_SSE 1
#endif

#include "platform/random.h"

// Fused multiply-adds would round differently from the separate steps the matrix
// code promises. GCC keeps them apart already in ISO mode; clang needs telling.
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

uint64_t fx_hash_bytes(std::span<const uint8_t> bytes) {
    FxHash h;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        // Big-endian hosts swap, so the same bytes hash alike on every machine.
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        h.add_word(word);
    }
    for (; i < bytes.size(); ++i) h.add_word(bytes[i]);
    h.add_word(0xff);
    return h.hash;
}

std::vector<uint32_t> version_numbers(std::string_view text) {
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        uint64_t value = 0;
        bool fits = true;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            value = value * 10 + static_cast<uint64_t>(text[i] - '0');
            // The remaining digits are still consumed, or the tail would be read as a new number.
            // From 2^32 the next step gives at least 2^32 * 10, so the run stays rejected:
            // "1.4294967296.7" gives 1 and 7.
            if (value > UINT32_MAX) {
                fits = false;
                value = UINT32_MAX + uint64_t{1};  // keeps the sum from overflowing
            }
        }
        if (fits) out.push_back(static_cast<uint32_t>(value));
    }
    return out;
}

std::string hex_encode(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::string random_hex_id(size_t length) {
    // Rounded up for odd lengths: 5 takes 3 bytes, which make 6 digits, and the resize drops the
    // last.
    std::vector<uint8_t> bytes((length + 1) / 2);
    // The OS generator fails only when the kernel lacks it altogether. An id made
    // from anything weaker would be a guessable token, so the program stops instead
    // (also in builds where asserts are off).
    if (!os_random_bytes(bytes).ok()) std::abort();
    std::string out = hex_encode(bytes);
    out.resize(length);
    return out;
}

void mat4_mul(Mat4& out, const Mat4& a, const Mat4& b) {
    Mat4 result;
#ifdef ZARN_MAT4_SSE
    const __m128 c0 = _mm_loadu_ps(&a[0]);
    const __m128 c1 = _mm_loadu_ps(&a[4]);
    const __m128 c2 = _mm_loadu_ps(&a[8]);
    const __m128 c3 = _mm_loadu_ps(&a[12]);
    // Each pass builds one whole column of the result, four rows at a time, with the additions in
    // the same order as in the scalar loop.
    for (size_t j = 0; j < 4; ++j) {
        __m128 sum = _mm_add_ps(_mm_mul_ps(c0, _mm_set1_ps(b[j * 4 + 0])), _mm_mul_ps(c1, _mm_set1_ps(b[j * 4 + 1])));
        sum = _mm_add_ps(sum, _mm_mul_ps(c2, _mm_set1_ps(b[j * 4 + 2])));
        sum = _mm_add_ps(sum, _mm_mul_ps(c3, _mm_set1_ps(b[j * 4 + 3])));
        _mm_storeu_ps(&result[j * 4], sum);
    }
#else
    for (size_t j = 0; j < 4; ++j) {
        for (size_t r = 0; r < 4; ++r) {
            float sum = a[0 * 4 + r] * b[j * 4 + 0];
            sum = sum + a[1 * 4 + r] * b[j * 4 + 1];
            sum = sum + a[2 * 4 + r] * b[j * 4 + 2];
            sum = sum + a[3 * 4 + r] * b[j * 4 + 3];
            result[j * 4 + r] = sum;
        }
    }
#endif
    // Written only now, since out may be the same array as a or b, which the loops still read.
    out = result;
}

// Index 3 gives w, and nothing here divides by it.
float mat4_transform_row(const Mat4& m, const Vec3& point, size_t index) {
    assert(index < 4);
    const float x = point[0], y = point[1], z = point[2];
    float sum = m[1 * 4 + index] * y + m[0 * 4 + index] * x;
    sum = sum + m[2 * 4 + index] * z;
    return sum + m[3 * 4 + index];
}
