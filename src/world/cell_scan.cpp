/*
 * Scans arrays of 16-bit block states, sixteen cells a step with SSE2 and a cell at a time without
 * it, and builds the short range lists such a scan takes. flag_ranges turns a flag table into
 * runs, and ranges_within narrows them to those that can occur between the bounds cells_bounds
 * found. The view of that result suits cells_in_ranges, but only while its `fits` is true, since a
 * list that ran out of room lacks ranges.
 */
#include "world/cell_scan.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZARN_CELL_SCAN_SSE2 1
#endif

uint64_t cells_in_ranges_plain(const uint16_t* cells, std::span<const StateRange> ranges) {
    uint64_t bits = 0;
    for (size_t i = 0; i < 64; ++i)
        for (const StateRange& range : ranges)
            if (cells[i] >= range.first && cells[i] <= range.last) {
                bits |= uint64_t{1} << i;
                break;
            }
    return bits;
}

uint64_t cells_in_ranges(const uint16_t* cells, std::span<const StateRange> ranges) {
    uint64_t bits = 0;
    cells_in_ranges(cells, ranges, &bits, 1);
    return bits;
}

void cells_in_ranges(const uint16_t* cells, std::span<const StateRange> ranges, uint64_t* bits, size_t words) {
#ifdef ZARN_CELL_SCAN_SSE2
    // The two arrays below have room for kMaxScanRanges entries, so a longer list takes the plain
    // path, which has no limit.
    if (ranges.size() > kMaxScanRanges) {
        for (size_t w = 0; w < words; ++w) bits[w] = cells_in_ranges_plain(cells + w * 64, ranges);
        return;
    }
    // A state lies in a range when its distance above the first, as an unsigned 16-bit
    // number, does not exceed the range's width: the saturating subtraction of the width
    // then leaves zero, and every other state (below the first it wraps to a large
    // distance) leaves more.
    __m128i firsts[kMaxScanRanges], widths[kMaxScanRanges];
    for (size_t r = 0; r < ranges.size(); ++r) {
        firsts[r] = _mm_set1_epi16(static_cast<short>(ranges[r].first));
        widths[r] = _mm_set1_epi16(static_cast<short>(ranges[r].last - ranges[r].first));
    }
    const __m128i zero = _mm_setzero_si128();
    // Each word is put together by OR from four steps of sixteen cells, so it must start at zero.
    for (size_t w = 0; w < words; ++w) bits[w] = 0;
    for (size_t q = 0; q < words * 4; ++q) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + q * 16));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + q * 16 + 8));
        __m128i hit_low = zero, hit_high = zero;
        for (size_t r = 0; r < ranges.size(); ++r) {
            const __m128i over_low = _mm_subs_epu16(_mm_sub_epi16(low, firsts[r]), widths[r]);
            const __m128i over_high = _mm_subs_epu16(_mm_sub_epi16(high, firsts[r]), widths[r]);
            hit_low = _mm_or_si128(hit_low, _mm_cmpeq_epi16(over_low, zero));
            hit_high = _mm_or_si128(hit_high, _mm_cmpeq_epi16(over_high, zero));
        }
        // The signed pack keeps lanes of all ones as 0xFF and zero lanes as 0, in cell order, so
        // the byte mask has one bit a cell with `low` in its lower eight bits.
        const auto mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(hit_low, hit_high)));
        // For q = 6 the cells are 96 to 111: word 1, bits 32 to 47.
        bits[q / 4] |= uint64_t{mask} << (q % 4 * 16);
    }
#else
    for (size_t w = 0; w < words; ++w) bits[w] = cells_in_ranges_plain(cells + w * 64, ranges);
#endif
}

StateBounds cells_bounds(const uint16_t* cells, size_t count) {
#ifdef ZARN_CELL_SCAN_SSE2
    // SSE2 compares 16-bit lanes as signed only: flipping the top bit orders unsigned
    // states as signed ones.
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    // The signed extremes, so that the first cells read replace both.
    __m128i lowest = _mm_set1_epi16(0x7FFF), highest = _mm_set1_epi16(static_cast<short>(0x8000));
    // Eight cells are loaded a step, so a count that is no multiple of eight would read past the
    // end.
    for (size_t i = 0; i < count; i += 8) {
        const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + i)), flip);
        lowest = _mm_min_epi16(lowest, v);
        highest = _mm_max_epi16(highest, v);
    }
    alignas(16) uint16_t low_lanes[8], high_lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(low_lanes), _mm_xor_si128(lowest, flip));
    _mm_store_si128(reinterpret_cast<__m128i*>(high_lanes), _mm_xor_si128(highest, flip));
    return {*std::min_element(low_lanes, low_lanes + 8), *std::max_element(high_lanes, high_lanes + 8)};
#else
    const auto [lowest, highest] = std::minmax_element(cells, cells + count);
    return {*lowest, *highest};
#endif
}

void ScanRanges::add(StateRange range) {
    // The sum is made as an int, so a last of 65535 does not wrap to 0. After a last of 5, a first
    // of 6 or less joins and a first of 7 opens a new range.
    if (count > 0 && ranges[count - 1].last + 1 >= range.first) {
        ranges[count - 1].last = std::max(ranges[count - 1].last, range.last);
        return;
    }
    // Tested after the join, so a full list still takes a range that touches its last one.
    if (count == kMaxScanRanges) {
        fits = false;
        return;
    }
    ranges[count++] = range;
}

std::vector<StateRange> flag_ranges(std::span<const uint8_t> flags) {
    std::vector<StateRange> ranges;
    // Indexes past 65535 would wrap in the casts to 16 bits below.
    const size_t states = std::min(flags.size(), size_t{1} << 16);
    for (size_t state = 0; state < states; ++state) {
        if (!flags[state]) continue;
        // Flags 0, 1, 1, 0, 1 give the ranges 1 to 2 and 4 to 4.
        if (!ranges.empty() && ranges.back().last + size_t{1} == state)
            ranges.back().last = static_cast<uint16_t>(state);
        else
            ranges.push_back({static_cast<uint16_t>(state), static_cast<uint16_t>(state)});
    }
    return ranges;
}

// Ranges are kept whole, not cut to the bounds, and must come in increasing order because add
// compares only with the last one kept.
ScanRanges ranges_within(std::span<const StateRange> ranges, StateBounds bounds) {
    ScanRanges within;
    for (const StateRange& range : ranges)
        if (within.fits && range.last >= bounds.lowest && range.first <= bounds.highest) within.add(range);
    return within;
}
