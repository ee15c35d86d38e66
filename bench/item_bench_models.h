// The item models the item benchmarks mesh: a full cube of six quads, as a block item
// is, and the solid pixels of a sword-like sprite.
#pragma once

#include <cstdlib>
#include <vector>

#include "render/hand_geometry.h"

inline std::vector<ItemQuad> item_cube_quads() {
    std::vector<ItemQuad> quads;
    const float s[6][4][3] = {{{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}, {{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}},
                              {{0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, {{1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}},
                              {{0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}}, {{1, 1, 1}, {1, 0, 1}, {1, 0, 0}, {1, 1, 0}}};
    for (const auto& face : s) {
        ItemQuad q;
        for (size_t k = 0; k < 4; ++k) q.positions[k] = {face[k][0], face[k][1], face[k][2]};
        q.uvs = {{{0, 0}, {0, 16}, {16, 16}, {16, 0}}};
        quads.push_back(q);
    }
    return quads;
}

// A diagonal band two or three pixels wide, as a sword's blade lies.
inline SpriteMask sword_sprite_mask() {
    SpriteMask mask{};
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) mask[size_t(i * 16 + j)] = std::abs(i + j - 15) <= 1;
    return mask;
}
