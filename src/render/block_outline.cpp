/*
 * Turns a set of axis-aligned boxes into vertices for wide lines along their visible edges. The
 * box bounds cut space into a grid, each cell is marked filled or empty, and a grid segment
 * becomes a line when the four cells around it form a crease. Segments in a row are joined, then
 * each end is pushed off the shape's centre and the line is written as six vertices. Nothing is
 * kept between calls.
 */
#include "render/block_outline.h"

#include <algorithm>
#include <cmath>

namespace {

// Static storage matters: boxes_or_cube returns a span onto this, which must outlive the call.
constexpr BlockBox kUnitCube{0, 0, 0, 1, 1, 1};
constexpr float kGridMerge = 0.00001f;
constexpr float kPushOut = 0.002f;

std::span<const BlockBox> boxes_or_cube(std::span<const BlockBox> boxes) {
    return boxes.empty() ? std::span<const BlockBox>(&kUnitCube, 1) : boxes;
}

// The sorted box bounds along one axis, values closer than kGridMerge to the last
// kept one dropped.
std::vector<float> grid_lines(std::span<const BlockBox> boxes, size_t axis) {
    std::vector<float> all;
    all.reserve(boxes.size() * 2);
    for (const BlockBox& b : boxes) {
        all.push_back(b[axis]);
        all.push_back(b[axis + 3]);
    }
    std::sort(all.begin(), all.end());
    std::vector<float> kept;
    // Each value is compared with the last one kept, not with its neighbour, so 0, 0.000006,
    // 0.000012 keeps the first and third.
    for (float v : all)
        if (kept.empty() || std::fabs(v - kept.back()) >= kGridMerge) kept.push_back(v);
    return kept;
}

struct OutlineGrid {
    std::array<std::vector<float>, 3> lines;
    std::array<int, 3> cells{};  // cells along each axis
    std::vector<uint8_t> occupied;

    // A cell outside the grid counts as empty, which lets edge_segment look past the border.
    bool at(std::array<int, 3> i) const {
        for (size_t k = 0; k < 3; ++k)
            if (i[k] < 0 || i[k] >= cells[k]) return false;
        return occupied[size_t(i[0]) + size_t(cells[0]) * (size_t(i[1]) + size_t(cells[1]) * size_t(i[2]))] != 0;
    }
};

OutlineGrid outline_grid(std::span<const BlockBox> boxes) {
    OutlineGrid g;
    for (size_t k = 0; k < 3; ++k) {
        g.lines[k] = grid_lines(boxes, k);
        // Boxes flat along an axis leave one grid line and no cells there, so such a shape yields
        // no edges.
        g.cells[k] = std::max<int>(int(g.lines[k].size()) - 1, 0);
    }
    g.occupied.assign(size_t(g.cells[0]) * size_t(g.cells[1]) * size_t(g.cells[2]), 0);
    for (int z = 0; z < g.cells[2]; ++z)
        for (int y = 0; y < g.cells[1]; ++y)
            for (int x = 0; x < g.cells[0]; ++x) {
                // No box bound runs through a cell, apart from those merged away, so testing its
                // centre settles the whole cell.
                const std::array<float, 3> c{0.5f * (g.lines[0][size_t(x)] + g.lines[0][size_t(x) + 1]),
                                             0.5f * (g.lines[1][size_t(y)] + g.lines[1][size_t(y) + 1]),
                                             0.5f * (g.lines[2][size_t(z)] + g.lines[2][size_t(z) + 1])};
                const bool inside = std::any_of(boxes.begin(), boxes.end(), [&](const BlockBox& b) {
                    return b[0] < c[0] && c[0] < b[3] && b[1] < c[1] && c[1] < b[4] && b[2] < c[2] && c[2] < b[5];
                });
                g.occupied[size_t(x) + size_t(g.cells[0]) * (size_t(y) + size_t(g.cells[1]) * size_t(z))] = inside;
            }
    return g;
}

// Whether the segment at s along h, on grid line p of a and q of b, is an edge: one or
// three of its four cells occupied, or two lying diagonally.
bool edge_segment(const OutlineGrid& g, size_t h, size_t a, size_t b, int p, int q, int s) {
    const auto cell = [&](int da, int db) {
        std::array<int, 3> i{};
        i[h] = s;
        i[a] = p + da;
        i[b] = q + db;
        return g.at(i);
    };
    const bool c00 = cell(-1, -1), c01 = cell(-1, 0), c10 = cell(0, -1), c11 = cell(0, 0);
    const int n = int(c00) + int(c01) + int(c10) + int(c11);
    // Two cells side by side make a flat face and four are solid, so neither draws a line.
    return n == 1 || n == 3 || (n == 2 && c00 == c11);
}

}  // namespace

std::vector<OutlineLine> block_outline_edges(std::span<const BlockBox> given) {
    const std::span<const BlockBox> boxes = boxes_or_cube(given);
    const OutlineGrid g = outline_grid(boxes);
    std::vector<OutlineLine> out;
    for (size_t h = 0; h < 3; ++h) {
        const size_t a = (h + 1) % 3, b = (h + 2) % 3;
        // A row of n cells has n + 1 grid lines, so p and q include the count itself; the unit
        // cube gives 4 lines an axis, 12 in all.
        for (int p = 0; p <= g.cells[a]; ++p)
            for (int q = 0; q <= g.cells[b]; ++q) {
                int s = 0;
                while (s < g.cells[h]) {
                    if (!edge_segment(g, h, a, b, p, q, s)) {
                        ++s;
                        continue;
                    }
                    const int first = s;
                    while (s < g.cells[h] && edge_segment(g, h, a, b, p, q, s)) ++s;
                    OutlineLine line;
                    line.from[a] = line.to[a] = g.lines[a][size_t(p)];
                    line.from[b] = line.to[b] = g.lines[b][size_t(q)];
                    line.from[h] = g.lines[h][size_t(first)];
                    // s now stands one past the run, and grid line s is the upper bound of cell s
                    // - 1.
                    line.to[h] = g.lines[h][size_t(s)];
                    out.push_back(line);
                }
            }
    }
    return out;
}

OutlinePoint outline_push_out(const OutlinePoint& block, const OutlinePoint& point, const OutlinePoint& centre) {
    OutlinePoint out{};
    // With the centre at 0.5, a coordinate of 1 becomes 1.002 and 0 becomes -0.002; one level with
    // the centre moves up.
    for (size_t k = 0; k < 3; ++k) out[k] = block[k] + point[k] + (point[k] - centre[k] >= 0 ? kPushOut : -kPushOut);
    return out;
}

OutlinePoint outline_shape_centre(std::span<const BlockBox> given) {
    const std::span<const BlockBox> boxes = boxes_or_cube(given);
    OutlinePoint sum{};
    for (const BlockBox& b : boxes)
        for (size_t k = 0; k < 3; ++k) sum[k] += 0.5f * (b[k] + b[k + 3]);
    for (float& v : sum) v /= float(boxes.size());
    return sum;
}

std::vector<float> outline_line_vertices(std::span<const BlockBox> boxes, const OutlinePoint& block) {
    const OutlinePoint centre = outline_shape_centre(boxes);
    std::vector<float> out;
    for (const OutlineLine& line : block_outline_edges(boxes)) {
        const OutlinePoint a = outline_push_out(block, line.from, centre);
        const OutlinePoint b = outline_push_out(block, line.to, centre);
        const auto vertex = [&out](const OutlinePoint& p, const OutlinePoint& other, float side) {
            out.insert(out.end(), {p[0], p[1], p[2], other[0], other[1], other[2], side});
        };
        // The shader takes its sideways direction from this end towards the other, so it reverses
        // at b: side -1 at a and side 1 at b lie on the same long edge, and the six vertices form
        // the two triangles of one quad.
        vertex(a, b, -1);
        vertex(a, b, 1);
        vertex(b, a, -1);
        vertex(a, b, -1);
        vertex(b, a, -1);
        vertex(b, a, 1);
    }
    return out;
}

OutlineLook outline_look(const std::optional<OutlineStyle>& style, uint32_t viewport_width) {
    const float scale = float(viewport_width) / 1920.0f;
    if (style) return {{style->colour[0], style->colour[1], style->colour[2], style->alpha}, std::max(scale, 1.0f) * style->thickness};
    // Gives 2.5 pixels up to 1920 wide and 5 at 3840.
    return {{0, 0, 0, 0.4f}, std::max(scale * 2.5f, 2.5f)};
}
