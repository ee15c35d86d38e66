/*
 * Rebuilds one PNG row per call by adding to each stored byte a prediction from bytes already
 * rebuilt: left, above and upper left. png_filter_path picks a path from the processor's features,
 * and the caller passes it to png_unfilter_row for each row. That function sends Paeth rows of 3-
 * and 4-byte pixels to the SSSE3 code when the path allows it and the rest to templates by pixel
 * size. Rows must come top to bottom, since prior has to be finished before the row below uses it.
 */
#include "foundation/png_filter.h"

#include "platform/cpu.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZARN_PNG_X86 1
#endif

namespace {

// When the image is unfiltered in place, source and destination can overlap a few bytes apart,
// hence memmove and not memcpy.
void unfilter_none(uint8_t* dst, const uint8_t* src, size_t len) {
    if (dst != src) std::memmove(dst, src, len);
}

// The pixel size as a template argument lets the compiler keep the dependency
// chain in registers; it is 1 to 8 for every valid image.
template <size_t Bpp>
void unfilter_sub(uint8_t* dst, const uint8_t* src, size_t len) {
    size_t i = 0;
    for (; i < Bpp && i < len; ++i) dst[i] = src[i];
    // Must run forward, because dst[i - Bpp] has to be the rebuilt byte and not the filtered one.
    // Sums wrap modulo 256 as the format demands: 200 + 100 gives 44.
    for (; i < len; ++i) dst[i] = static_cast<uint8_t>(src[i] + dst[i - Bpp]);
}

void unfilter_up(uint8_t* dst, const uint8_t* src, const uint8_t* prior, size_t len) {
    for (size_t i = 0; i < len; ++i) dst[i] = static_cast<uint8_t>(src[i] + prior[i]);
}

// The first Bpp bytes have no left neighbour, and without a prior row the byte above counts as 0,
// so the average is half of whichever neighbour remains.
template <size_t Bpp>
void unfilter_average(uint8_t* dst, const uint8_t* src, const uint8_t* prior, size_t len) {
    size_t i = 0;
    if (prior) {
        for (; i < Bpp && i < len; ++i) dst[i] = static_cast<uint8_t>(src[i] + (prior[i] >> 1));
        // The two neighbours are added as int, so the sum keeps its ninth bit: 200 and 100 average
        // to 150.
        for (; i < len; ++i) dst[i] = static_cast<uint8_t>(src[i] + ((dst[i - Bpp] + prior[i]) >> 1));
    } else {
        for (; i < Bpp && i < len; ++i) dst[i] = src[i];
        for (; i < len; ++i) dst[i] = static_cast<uint8_t>(src[i] + (dst[i - Bpp] >> 1));
    }
}

// Returns the neighbour closest to a + b - c, where a is left, b above and c upper left. For a =
// 10, b = 20, c = 12 the distances are 8, 2 and 6, so b wins. The order of the tests settles ties
// and must stay as it is.
inline uint8_t paeth_predict(int a, int b, int c) {
    int pa = std::abs(b - c);
    int pb = std::abs(a - c);
    int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    if (pb <= pc) return static_cast<uint8_t>(b);
    return static_cast<uint8_t>(c);
}

template <size_t Bpp>
void unfilter_paeth(uint8_t* dst, const uint8_t* src, const uint8_t* prior, size_t len) {
    size_t i = 0;
    // Left of the first pixel a and c are 0, so the prediction is the byte above.
    for (; i < Bpp && i < len; ++i) dst[i] = static_cast<uint8_t>(src[i] + prior[i]);
    for (; i < len; ++i)
        dst[i] = static_cast<uint8_t>(src[i] + paeth_predict(dst[i - Bpp], prior[i], prior[i - Bpp]));
}

template <size_t Bpp>
void unfilter_portable(uint8_t filter, uint8_t* dst, const uint8_t* src, const uint8_t* prior,
                       size_t len) {
    // On the first row b and c are 0: Up is None and Paeth is Sub.
    switch (filter) {
    case 0: unfilter_none(dst, src, len); break;
    case 1: unfilter_sub<Bpp>(dst, src, len); break;
    case 2: prior ? unfilter_up(dst, src, prior, len) : unfilter_none(dst, src, len); break;
    case 3: unfilter_average<Bpp>(dst, src, prior, len); break;
    // The default takes any value above 3 as Paeth, so callers must refuse filters above 4
    // beforehand, as png_decode does.
    default: prior ? unfilter_paeth<Bpp>(dst, src, prior, len) : unfilter_sub<Bpp>(dst, src, len); break;
    }
}

#ifdef ZARN_PNG_X86
// One pixel per step in 16-bit lanes; the lanes past the pixel compute garbage that
// is never stored. Ties go to a, then b, as in the scalar predictor.
template <size_t Bpp>
__attribute__((target("ssse3"))) void unfilter_paeth_ssse3(uint8_t* dst, const uint8_t* src,
                                                            const uint8_t* prior, size_t len) {
    static_assert(Bpp == 3 || Bpp == 4);
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero, c = zero;
    size_t i = 0;
    // Copies exactly Bpp bytes, so the last 3-byte pixel does not read past the row's end.
    auto load = [](const uint8_t* p) {
        uint32_t v = 0;
        std::memcpy(&v, p, Bpp);
        return _mm_cvtsi32_si128(static_cast<int>(v));
    };
    for (; i + Bpp <= len; i += Bpp) {
        __m128i b = _mm_unpacklo_epi8(load(prior + i), zero);
        __m128i x = _mm_unpacklo_epi8(load(src + i), zero);
        __m128i pa = _mm_sub_epi16(b, c);  // p - a
        __m128i pb = _mm_sub_epi16(a, c);  // p - b
        // Needs the signed differences, whose sum is a + b - 2c, so it comes before the two lines
        // that make them absolute. The result can reach 510, which is why bytes are widened to 16
        // bits.
        __m128i pc = _mm_abs_epi16(_mm_add_epi16(pa, pb));
        pa = _mm_abs_epi16(pa);
        pb = _mm_abs_epi16(pb);
        __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        __m128i is_a = _mm_cmpeq_epi16(smallest, pa);
        __m128i is_b = _mm_cmpeq_epi16(smallest, pb);
        __m128i b_or_c = _mm_or_si128(_mm_and_si128(is_b, b), _mm_andnot_si128(is_b, c));
        __m128i nearest = _mm_or_si128(_mm_and_si128(is_a, a), _mm_andnot_si128(is_a, b_or_c));
        // The mask performs the modulo 256 wrap. Without it the saturating pack below would turn a
        // sum such as 300 into 255 and not 44.
        a = _mm_and_si128(_mm_add_epi16(x, nearest), _mm_set1_epi16(0xFF));
        c = b;
        uint32_t out = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(a, zero)));
        std::memcpy(dst + i, &out, Bpp);
    }
    // Holds when len is a whole number of pixels, as it is for rows with 3 or 4 bytes per pixel.
    assert(i == len);
}
#endif

}  // namespace

PngFilterPath png_filter_path() {
#ifdef ZARN_PNG_X86
    // Asked at run time, because only the SSSE3 function is compiled for that instruction set and
    // the program may run on a processor without it.
    if (cpu_features().ssse3) return PngFilterPath::Ssse3;
#endif
    return PngFilterPath::Portable;
}

void png_unfilter_row(PngFilterPath path, uint8_t filter, uint8_t* dst, const uint8_t* src,
                      const uint8_t* prior, size_t len, size_t bpp) {
#ifdef ZARN_PNG_X86
    // A first row has no prior to load from, so its Paeth filter goes to the portable code, which
    // treats it as Sub.
    if (path == PngFilterPath::Ssse3 && filter == 4 && prior) {
        if (bpp == 4) return unfilter_paeth_ssse3<4>(dst, src, prior, len);
        if (bpp == 3) return unfilter_paeth_ssse3<3>(dst, src, prior, len);
    }
#else
    (void)path;
#endif
    // These are the sizes a valid header can give: one to four channels of one or two bytes, with
    // packed pixels counted as 1.
    switch (bpp) {
    case 1: return unfilter_portable<1>(filter, dst, src, prior, len);
    case 2: return unfilter_portable<2>(filter, dst, src, prior, len);
    case 3: return unfilter_portable<3>(filter, dst, src, prior, len);
    case 4: return unfilter_portable<4>(filter, dst, src, prior, len);
    case 6: return unfilter_portable<6>(filter, dst, src, prior, len);
    case 8: return unfilter_portable<8>(filter, dst, src, prior, len);
    default: assert(false && "bytes per pixel of a checked header"); return;
    }
}
