// A painting as lit, textured quads without a model: one cell per block of its size,
// each with its share of the picture in front and the plain back behind, and the
// edges along the painting's border.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "foundation/math.h"
#include "render/entity_textures.h"
#include "render/model_render.h"

inline constexpr int32_t kPaintingMaxBlocks = 16;

struct PaintingPlacement {
    Vec3d position;  // the entity's, in the world
    Vec3 relative;   // the same relative to the render origin
    int32_t facing = 2;  // 2 north, 3 south, 4 west, anything else east
    int32_t width = 1, height = 1;  // blocks, 1..16 (clamped here as well)
};

using PaintingLightLookup = std::function<std::array<float, 3>(int32_t x, int32_t y, int32_t z)>;

// The face normal turned by the matrix's rotation part.
Vec3 object_transform_normal(const Mat4& m, const Vec3& direction);

// Appends 6 x (2wh + 2w + 2h) vertices; nothing when the picture "painting/<id>" or
// the back "painting/back" is missing. An id may carry a leading "painting/".
void paintings_render(EntityTextures& textures, const PaintingPlacement& placement, std::string_view asset_id,
                      const PaintingLightLookup& light_at, std::vector<EntityVertex>& out);
