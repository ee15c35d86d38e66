// The quads of an interface draw list read back as boxes with the colour of their
// first vertex: what a test of a screen's layout compares against.
#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include "ui/draw_list.h"

struct UiQuadBox {
    float x, y, right, bottom;
    std::array<float, 4> rgba;
};

inline std::vector<UiQuadBox> ui_quad_boxes(const UiDrawList& list) {
    std::vector<UiQuadBox> out;
    for (size_t q = 0; q + kUiQuadFloats <= list.vertices.size(); q += kUiQuadFloats) {
        const float* v = &list.vertices[q];
        float right = v[0], bottom = v[1];
        for (size_t i = 0; i < kUiQuadVertices; ++i) {
            right = std::max(right, v[i * kUiVertexFloats]);
            bottom = std::max(bottom, v[i * kUiVertexFloats + 1]);
        }
        out.push_back({v[0], v[1], right, bottom, {v[4], v[5], v[6], v[7]}});
    }
    return out;
}
