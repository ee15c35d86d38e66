// The vector scans over block states give what asking each cell gives: random cells
// against ranges at the ends of the state ids, at every count up to the most the
// vector form takes, and the bounds of sections whose extremes sit anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "world/cell_scan.h"

namespace {
namespace cell_scan_test {

std::vector<uint16_t> random_cells(std::mt19937& random, size_t count, uint16_t low, uint16_t high) {
    std::uniform_int_distribution<int> pick(low, high);
    std::vector<uint16_t> cells(count);
    for (uint16_t& cell : cells) cell = static_cast<uint16_t>(pick(random));
    return cells;
}

TEST(CellScan, RangesMatchTheCellByCellAnswer) {
    std::mt19937 random(2026);
    const std::vector<std::vector<StateRange>> cases = {
        {},
        {{0, 0}},
        {{0xFFFF, 0xFFFF}},
        {{0, 0xFFFF}},
        {{7, 7}, {9, 12}},
        {{1, 1}, {3, 3}, {5, 5}, {7, 7}, {9, 9}, {0x8000, 0xFFFE}},
        {{0x7FFF, 0x8001}},
        // more than the vector form takes: answered cell by cell
        {{1, 1}, {3, 3}, {5, 5}, {7, 7}, {9, 9}, {11, 11}, {13, 13}},
    };
    for (const std::vector<StateRange>& ranges : cases)
        for (const auto& [low, high] : {std::pair<uint16_t, uint16_t>{0, 16}, {0x7FF0, 0x8010}, {0xFFF0, 0xFFFF}, {0, 0xFFFF}})
            for (int round = 0; round < 20; ++round) {
                const std::vector<uint16_t> cells = random_cells(random, 64, low, high);
                ASSERT_EQ(cells_in_ranges(cells.data(), ranges), cells_in_ranges_plain(cells.data(), ranges))
                    << ranges.size() << " ranges, cells " << low << " to " << high;
                // A layer at once: each word as its 64 cells alone.
                const std::vector<uint16_t> layer = random_cells(random, 256, low, high);
                uint64_t words[4];
                cells_in_ranges(layer.data(), ranges, words, 4);
                for (size_t w = 0; w < 4; ++w)
                    ASSERT_EQ(words[w], cells_in_ranges_plain(layer.data() + w * 64, ranges)) << w;
            }
    // Each of the 64 cells lands on its own bit.
    std::vector<uint16_t> cells(64, 0);
    const StateRange one[] = {{5, 5}};
    for (size_t i = 0; i < 64; ++i) {
        cells[i] = 5;
        EXPECT_EQ(cells_in_ranges(cells.data(), one), uint64_t{1} << i);
        cells[i] = 0;
    }
}

TEST(CellScan, BoundsAreTheLowestAndHighestCell) {
    std::mt19937 random(7);
    for (const auto& [low, high] : {std::pair<uint16_t, uint16_t>{0, 0}, {3, 900}, {0x7FFF, 0x8000}, {0, 0xFFFF}}) {
        const std::vector<uint16_t> cells = random_cells(random, 4096, low, high);
        const StateBounds bounds = cells_bounds(cells.data(), cells.size());
        EXPECT_EQ(bounds.lowest, *std::min_element(cells.begin(), cells.end()));
        EXPECT_EQ(bounds.highest, *std::max_element(cells.begin(), cells.end()));
    }
    std::vector<uint16_t> cells(64, 100);
    cells[63] = 0xFFFF;
    cells[17] = 0;
    EXPECT_EQ(cells_bounds(cells.data(), 64).lowest, 0);
    EXPECT_EQ(cells_bounds(cells.data(), 64).highest, 0xFFFF);
}

TEST(CellScan, RangesFromFlagsAndStateLists) {
    std::vector<uint8_t> flags(20, 0);
    for (size_t state : {0, 1, 2, 5, 9, 10, 19}) flags[state] = 1;
    EXPECT_EQ(flag_ranges(flags), (std::vector<StateRange>{{0, 2}, {5, 5}, {9, 10}, {19, 19}}));
    EXPECT_TRUE(flag_ranges(std::vector<uint8_t>(70000, 0)).empty());
    // A table longer than the state ids stops at the last id.
    EXPECT_EQ(flag_ranges(std::vector<uint8_t>(70000, 1)), (std::vector<StateRange>{{0, 0xFFFF}}));

    const std::vector<uint16_t> palette = {40, 3, 41, 7, 3, 5, 0xFFFF};
    const ScanRanges odd = state_ranges_where(palette, [](uint16_t s) { return s % 2 == 1; });
    ASSERT_TRUE(odd.fits);
    EXPECT_EQ(std::vector<StateRange>(odd.view().begin(), odd.view().end()),
              (std::vector<StateRange>{{3, 3}, {5, 5}, {7, 7}, {41, 41}, {0xFFFF, 0xFFFF}}));
    const ScanRanges all = state_ranges_where(palette, [](uint16_t) { return true; });
    EXPECT_EQ(std::vector<StateRange>(all.view().begin(), all.view().end()),
              (std::vector<StateRange>{{3, 3}, {5, 5}, {7, 7}, {40, 41}, {0xFFFF, 0xFFFF}}));
    std::vector<uint16_t> spread;
    for (uint16_t s = 0; s < 2 * kMaxScanRanges + 2; s += 2) spread.push_back(s);
    EXPECT_FALSE(state_ranges_where(spread, [](uint16_t) { return true; }).fits);
    EXPECT_TRUE(state_ranges_where(spread, [](uint16_t) { return false; }).fits);

    const std::vector<StateRange> ranges = {{2, 4}, {10, 20}, {30, 30}};
    const ScanRanges met = ranges_within(ranges, {4, 10});
    EXPECT_EQ(std::vector<StateRange>(met.view().begin(), met.view().end()), (std::vector<StateRange>{{2, 4}, {10, 20}}));
    EXPECT_EQ(ranges_within(ranges, {21, 29}).count, 0u);
}

}  // namespace cell_scan_test
}  // namespace
