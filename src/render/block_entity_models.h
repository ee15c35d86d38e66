// Bells, heads and skulls, the books of enchanting tables and lecterns, and decorated
// pots: what their drawing decides apart from the models themselves.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/json.h"

struct SkullLook {
    const char* texture;
    const char* model;
};
SkullLook skull_look(std::string_view head);

// Where a wall head sits and how it turns: x and z inside the block, the angle.
struct WallHeadPlace {
    float x = 0.5f, z = 0.5f, angle = 0;
};
WallHeadPlace wall_head_place(std::optional<std::string_view> facing);

// The book's pose values: how far it is open, and the two turning pages.
struct BookPoseValues {
    float open = 0, flip1 = 0, flip2 = 0;
};

// The texture of one side ("back", "left", "right", "front") of a decorated pot from
// its data: a sherd's pattern when the data names one, else none (the plain side).
std::optional<std::string> pot_side_pattern(const JsonValue* data, std::string_view side);

// The bell body's swing about x and z.
struct BellSwing {
    float x = 0, z = 0;
};
BellSwing bell_swing(std::optional<std::string_view> direction, float ticks);
