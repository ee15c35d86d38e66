#include "render/mesh_connectivity.h"

#include <bit>

#include "render/mesh_blocks.h"
#include "world/chunk.h"

namespace {

// The open cells of a section as 256 rows of bits along x, row y * 16 + z.
using OpenRows = std::array<uint16_t, 256>;

// The runs of `open` that hold a bit of `seeds`, spread both ways in a few steps.
uint32_t fill_runs(uint32_t seeds, uint32_t open) {
    uint32_t up = seeds & open, down = up, p = open, q = open;
    for (int shift = 1; shift < 16; shift *= 2) {
        up |= p & (up << shift);
        p &= p << shift;
        down |= q & (down >> shift);
        q &= q >> shift;
    }
    return (up | down) & 0xFFFF;
}

// A flood fill over runs of open cells rather than cells: each step fills whole runs
// of a row and hands their bits to the four rows beside them.
SectionConnectivity connectivity_of_rows(const OpenRows& open) {
    OpenRows visited{};
    // Every filled run hands on to at most four rows, and a row holds at most eight runs.
    std::array<uint32_t, 4 * 8 * 256 + 1> stack;
    SectionConnectivity mask = 0;
    for (uint32_t start = 0; start < 256; ++start) {
        while (uint32_t left = open[start] & ~visited[start] & 0xFFFFu) {
            size_t top = 0;
            stack[top++] = start << 16 | (left & (0u - left));
            uint32_t faces = 0;
            while (top > 0) {
                const uint32_t entry = stack[--top];
                const uint32_t row = entry >> 16;
                const uint32_t free = open[row] & ~visited[row] & 0xFFFFu;
                if (!(entry & free)) continue;
                const uint32_t run = fill_runs(entry & 0xFFFF, free);
                visited[row] = static_cast<uint16_t>(visited[row] | run);
                const uint32_t y = row >> 4, z = row & 15;
                faces |= uint32_t{(run & 1) != 0} | uint32_t{(run & 0x8000) != 0} << 1 | uint32_t{y == 0} << 2 |
                         uint32_t{y == 15} << 3 | uint32_t{z == 0} << 4 | uint32_t{z == 15} << 5;
                const auto hand_on = [&](uint32_t next) {
                    if (run & open[next] & ~visited[next]) stack[top++] = next << 16 | run;
                };
                if (y > 0) hand_on(row - 16);
                if (y < 15) hand_on(row + 16);
                if (z > 0) hand_on(row - 1);
                if (z < 15) hand_on(row + 1);
            }
            for (uint32_t i = 0; i < 6; ++i) {
                if (!(faces >> i & 1)) continue;
                for (uint32_t j = 0; j < 6; ++j)
                    if (faces >> j & 1) mask |= SectionConnectivity{1} << (6 * i + j);
            }
            if (mask == connectivity_all_joined) return mask;
        }
    }
    return mask;
}

}  // namespace

SectionConnectivity section_connectivity_of(const std::array<uint8_t, 4096>& classes) {
    OpenRows open{};
    for (size_t row = 0; row < 256; ++row)
        for (size_t x = 0; x < 16; ++x)
            open[row] = static_cast<uint16_t>(open[row] | uint32_t{classes[row * 16 + x] != kClassOpaque} << x);
    return connectivity_of_rows(open);
}

SectionConnectivity section_connectivity_fill(const MeshScratch& scratch) {
    OpenRows open;
    for (int y = 0; y < 16; ++y)
        for (int z = 0; z < 16; ++z)
            open[static_cast<size_t>(y * 16 + z)] = static_cast<uint16_t>(
                ~(scratch.opaque_rows[static_cast<size_t>((y + 1) * kPaddedSide + z + 1)] >> 1));
    return connectivity_of_rows(open);
}
