// Turns a model part tree into shaded, textured triangles on the CPU, appended to a
// caller's vertex list for the model program (kEntityVertexBytes each). Two ways to
// pose a tree: a callback that answers per part name (entities, block entities), and
// the animated walk from each part's limb role (the hand, the player preview).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/math.h"
#include "render/model_store.h"

struct EntityVertex {
    Vec3 position{};
    float u = 0, v = 0;
    float layer = 0;
    uint32_t colour = 0;  // R | G << 8 | B << 16 | A << 24
};
static_assert(sizeof(EntityVertex) == 28);

// An affine transform, row-major: rows (m00 m01 m02 t0), (m10 m11 m12 t1), (m20 m21 m22 t2).
using Mat34 = std::array<float, 12>;

struct ModelDrawParams {
    bool attacking = false;
    float attack_progress = 0;
    float head_yaw = 0, head_pitch = 0;  // degrees
    float limb_swing = 0, limb_swing_amount = 0;
    float texture_layer = 0;
    std::array<uint8_t, 4> colour{255, 255, 255, 255};
    std::array<float, 2> uv_extent{1, 1};
};

struct PartPose {
    std::optional<Vec3> rotation;  // replaces the part's own
    Vec3 rotation_add{};
    Vec3 offset{};  // added to the pivot, model units
    bool visible = true;
};

// No answer: the part is drawn as modelled.
using PoseCallback = std::function<std::optional<PartPose>(std::string_view name)>;

Mat34 mat34_from_mat4(const Mat4& m);
Mat4 mat4_from_mat34(const Mat34& m);
Mat34 mat34_mul(const Mat34& parent, const Mat34& local);
// T(pivot) Rz Ry Rx S(scale).
Mat34 model_part_matrix(const Vec3& pivot, const Vec3& rotation, const Vec3& scale);

uint32_t entity_colour_pack(const std::array<uint8_t, 4>& rgba);

void model_cube_mesh(float texture_width, float texture_height, const ModelCube& cube, const Mat34& matrix,
                     const ModelDrawParams& params, std::vector<EntityVertex>& out);

// Posed by the callback; the parent matrix is in blocks (pivots and boxes are divided by 16 here).
void model_part_render(float texture_width, float texture_height, const ModelPart& part, const Mat34& parent,
                       const PoseCallback& pose, const ModelDrawParams& params, std::vector<EntityVertex>& out);

// The usual entry: the layer's root under a column-major matrix in blocks.
void model_render(const ModelLayer& layer, const Mat4& matrix, const PoseCallback& pose, float texture_layer,
                  std::array<float, 2> uv_extent, uint32_t colour, std::vector<EntityVertex>& out);

// Posed by the walk animation; the parent matrix already maps model units.
void model_part_tree_render(const ModelLayer& layer, const ModelPart& part, const Mat34& parent,
                            const ModelDrawParams& params, std::vector<EntityVertex>& out);

const ModelPart* model_part_find(std::string_view name, const ModelPart& part);

// The posed frame of the first part of that name (hidden parts included), column-major.
std::optional<Mat4> model_part_locate(const ModelPart& root, const Mat4& matrix, const PoseCallback& pose,
                                      std::string_view name);
