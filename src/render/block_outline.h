// The outline of the block under the crosshair: the visible edges of its outline
// shape (shared faces between boxes leave no line, creases keep theirs), each pushed a
// little outside the shape and drawn as a quad of a fixed pixel width.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A box within a block: minimum x, y, z, then maximum x, y, z.
using BlockBox = std::array<float, 6>;
using OutlinePoint = std::array<float, 3>;

struct OutlineLine {
    OutlinePoint from, to;
};

// The outline addon's look: colour, alpha, thickness in pixels at 1920 wide.
struct OutlineStyle {
    std::array<float, 3> colour{0, 0, 0};
    float alpha = 0.4f;
    float thickness = 1;
};

// The visible edges of the boxes (the unit cube when there are none), in block units.
std::vector<OutlineLine> block_outline_edges(std::span<const BlockBox> boxes);

// The end point moved 0.002 away from the centre on each axis, placed at the block
// position relative to the camera block.
OutlinePoint outline_push_out(const OutlinePoint& block, const OutlinePoint& point, const OutlinePoint& centre);

// The mean of the boxes' centres (the unit cube's when there are none).
OutlinePoint outline_shape_centre(std::span<const BlockBox> boxes);

// Six wide-line vertices a line (position, other end, side: 7 floats each), the ends
// pushed out of the shape.
std::vector<float> outline_line_vertices(std::span<const BlockBox> boxes, const OutlinePoint& block);

// Colour with alpha, and the width in pixels for a viewport this wide.
struct OutlineLook {
    std::array<float, 4> colour{0, 0, 0, 0.4f};
    float width = 2.5f;
};
OutlineLook outline_look(const std::optional<OutlineStyle>& style, uint32_t viewport_width);
