// The small parts the object renderer builds its entities from: a model of the store
// drawn by name, flat textured quads, quaternions, the orb icon, and the pose callbacks
// that move single parts of boats, fangs, crystals and skulls.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/math.h"
#include "render/entity_textures.h"
#include "render/entity_wear.h"
#include "render/model_render.h"

// One corner of a flat quad: its place in the quad's own plane and its texture
// coordinates as fractions of the image.
struct QuadCorner {
    float x = 0, y = 0, u = 0, v = 0;
};
using QuadCorners4 = std::array<QuadCorner, 4>;

// Where a quad goes and what it samples.
struct QuadMapping {
    Mat4 matrix{};
    EntityTextureRef texture;
    uint32_t colour = 0xFFFFFFFFu;  // R | G << 8 | B << 16 | A << 24
};

using Quaternion = std::array<float, 4>;  // x, y, z, w

std::array<EntityVertex, 4> object_quad_vertices(const QuadCorners4& corners, const QuadMapping& mapping);
// Corners moved by (-0.5, -0.25), every vertex opaque white.
std::array<EntityVertex, 4> object_quad_vertices_low(const QuadCorners4& corners, const QuadMapping& mapping);
// Corners moved by (-0.5, -0.5).
std::array<EntityVertex, 4> object_quad_vertices_centered(const QuadCorners4& corners, const QuadMapping& mapping);

// Two triangles (0 1 2, 0 2 3); seen from both sides adds the reversed pair.
void object_quad_append(const std::array<EntityVertex, 4>& quad, bool two_sided, std::vector<EntityVertex>& out);

// Turns a quad in the x-y plane to face a camera of that yaw and pitch (degrees).
Mat4 billboard_rotation(float yaw, float pitch);
// M1 * M2 * ... * Mn; the identity for none.
Mat4 mat4_product_list(std::span<const Mat4> matrices);

Quaternion quat_mul(const Quaternion& a, const Quaternion& b);
// Radians about x, y and z.
Vec3 quat_to_euler(const Quaternion& q);

// Which of the eleven orb pictures an orb of that value shows.
int32_t experience_orb_icon(int32_t value);
bool item_is_filled_map(uint32_t item_id, const ItemNameLookup& item_name);

// A light colour (0..1 each) as an opaque vertex colour.
uint32_t object_light_colour(const std::array<float, 3>& light);

// The store's model of that name with the texture at that path; nothing when either
// is missing.
void model_render_named(EntityTextures& textures, std::string_view model, const std::string& texture,
                        const Mat4& matrix, const PoseCallback& pose, const std::array<float, 3>& light,
                        std::vector<EntityVertex>& out);

// The turn of a paddle at that angle (radians) about x and y; the z turn is the model's.
std::array<float, 2> boat_paddle_turn(float angle, bool right);
// Paddle angles in radians; the boat model is kind/wood#main ("boat/oak#main").
PoseCallback boat_paddle_pose(float left, float right, std::string kind, std::string wood);
PoseCallback evoker_fangs_pose(float jaw, float base_lift);
PoseCallback end_crystal_pose(const Vec3& outer, float bob, const Vec3& inner, bool show_bottom);
PoseCallback wither_skull_pose(float x, float y);
PoseCallback no_pose();
