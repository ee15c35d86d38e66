// The six faces of a block, in the one order every per-face list of the game data
// uses: models, the block state table, ray-cast hits and mining.
#pragma once

#include <cstdint>

enum class Direction : uint8_t { West = 0, East = 1, Down = 2, Up = 3, North = 4, South = 5 };

inline constexpr int kDirectionCount = 6;
