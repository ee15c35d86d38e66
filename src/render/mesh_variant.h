// The choice among a state's weighted block models, fixed per block position so that
// the same block looks the same after every remesh: a position hash seeds a generator
// with java.util.Random's rules, and one draw walks the weights.
#pragma once

#include <cstdint>
#include <span>

#include "gamedata/block_state_table.h"

// The position hash that seeds the draw.
int64_t variant_position_seed(int32_t x, int32_t y, int32_t z);

// The entry of `choices` (not empty) to use at the block position. Weights are summed
// in 64 bits: a total of 0 takes entry 0, and so does a total above 2^31 - 1, which the
// draw cannot take as its bound.
size_t variant_pick(std::span<const ModelChoice> choices, int32_t x, int32_t y, int32_t z);
