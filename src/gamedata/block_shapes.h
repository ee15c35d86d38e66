// The built-in collision and outline shapes of every block state of the supported
// game version, compiled into the program as text and parsed once per process.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "gamedata/shape_intern.h"

struct BlockShapes {
    std::vector<Shape> shapes;                           // block units
    std::vector<std::pair<uint16_t, uint16_t>> states;   // by state id: collision, outline
};

// Nothing when the text does not follow the table's format.
std::optional<BlockShapes> block_shapes_parse(std::string_view text);

// The built-in table, parsed on first use (by any thread); nothing when it does not
// parse. Every later call returns the same value.
const std::optional<BlockShapes>& block_shapes_init();

// The built-in table's text.
std::string_view block_shapes_builtin_text();
