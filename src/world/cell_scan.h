// Questions asked of many block states at once as a column comes in: which of 64
// cells hold a state from a short list of ranges, and the lowest and highest state of
// a section. The height table asks for ground cells a layer at a time and the
// block-entity positions for the flagged states; a table lookup per cell costs more
// than decoding the column, while eight cells a vector compare make it a fraction.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The states first to last, both included.
struct StateRange {
    uint16_t first = 0;
    uint16_t last = 0;
    friend bool operator==(const StateRange&, const StateRange&) = default;
};

// Beyond this many ranges a compare per range costs more than a lookup per cell.
inline constexpr size_t kMaxScanRanges = 6;

// Bit i set when cells[i] lies in one of the ranges; 64 cells.
uint64_t cells_in_ranges(const uint16_t* cells, std::span<const StateRange> ranges);
// The same for words * 64 cells, word w for cells[w * 64 ..]: the ranges are made ready
// once for all of them (a layer of a section is four words).
void cells_in_ranges(const uint16_t* cells, std::span<const StateRange> ranges, uint64_t* bits, size_t words);
// The same a cell at a time: what the vector form must always equal.
uint64_t cells_in_ranges_plain(const uint16_t* cells, std::span<const StateRange> ranges);

struct StateBounds {
    uint16_t lowest = 0;
    uint16_t highest = 0;
};
// The lowest and highest of count cells (count a multiple of 64, at least 64).
StateBounds cells_bounds(const uint16_t* cells, size_t count);

// Up to kMaxScanRanges ranges in increasing order, made without allocating; `fits` is
// false once more would be needed (the ranges kept are then not the whole set).
struct ScanRanges {
    StateRange ranges[kMaxScanRanges];
    size_t count = 0;
    bool fits = true;

    std::span<const StateRange> view() const { return {ranges, count}; }
    // States must come in increasing order; neighbours join one range.
    void add(StateRange range);
};

// The runs of set flags in a table indexed by state (at most 65,536 entries read).
std::vector<StateRange> flag_ranges(std::span<const uint8_t> flags);
// The states of a list (any order, repeats allowed) that pass the test, as ranges.
template <class Test>
ScanRanges state_ranges_where(std::span<const uint16_t> states, Test&& test);
// The ranges that share a state with the bounds.
ScanRanges ranges_within(std::span<const StateRange> ranges, StateBounds bounds);

template <class Test>
ScanRanges state_ranges_where(std::span<const uint16_t> states, Test&& test) {
    uint16_t kept[256];
    size_t count = 0;
    ScanRanges out;
    for (uint16_t state : states) {
        if (!test(state)) continue;
        if (count == 256) {
            out.fits = false;
            return out;
        }
        kept[count++] = state;
    }
    std::sort(kept, kept + count);
    for (size_t i = 0; i < count && out.fits; ++i) out.add({kept[i], kept[i]});
    return out;
}
