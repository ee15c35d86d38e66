// The smaller levels of the block texture array, made on the CPU: asking the driver
// to make them costs a software renderer about a millisecond a layer, which the
// player would wait for before the title menu or the world.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The level below one of `layers` square layers of `side` x `side` RGBA8 texels (side
// even): each texel averages a 2 x 2 block, first each row's pair, then the two pairs,
// every average rounding halves up (the way a common software driver filters them).
std::vector<uint8_t> block_mip_level(std::span<const uint8_t> level, uint32_t side, size_t layers);
