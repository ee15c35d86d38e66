/*
 * Builds quad vertices, turns and per-part pose answers, and hands store models with their texture
 * to model_render. Quad corners are shifted in their own plane, carried through the mapping's
 * matrix and then appended as triangles in a separate step. The pose functions return callbacks
 * that hold copies of their arguments, so they can outlive the call that made them; a part they do
 * not name is drawn as modelled. The only shared state used is the model store, which model and
 * paddle lookups read.
 */
#include "render/object_render_utils.h"

#include <algorithm>
#include <cmath>

#include "render/mat4_ops.h"

namespace {

constexpr float kObjectPi = 3.14159265f;

// The corner has z 0, so the matrix's third column plays no part, and the bottom row is ignored:
// the matrix has to be affine. The shift comes before the matrix and is therefore turned and
// scaled with the quad. Texture fractions are scaled by the extent: u 1 with extent 0.25 samples
// at 0.25.
EntityVertex quad_corner_vertex(const QuadCorner& c, float dx, float dy, const QuadMapping& mapping,
                                uint32_t colour) {
    const Mat4& m = mapping.matrix;
    const float x = c.x + dx, y = c.y + dy;
    EntityVertex v;
    v.position = {m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13], m[2] * x + m[6] * y + m[14]};
    v.u = c.u * mapping.texture.extent[0];
    v.v = c.v * mapping.texture.extent[1];
    v.layer = mapping.texture.layer;
    v.colour = colour;
    return v;
}

std::array<EntityVertex, 4> quad_shifted(const QuadCorners4& corners, const QuadMapping& mapping, float dx, float dy,
                                         uint32_t colour) {
    std::array<EntityVertex, 4> out;
    for (size_t i = 0; i < 4; ++i) out[i] = quad_corner_vertex(corners[i], dx, dy, mapping, colour);
    return out;
}

// The paddle's own z turn in the boat model: the root's when the root is the paddle,
// else the first part of that name below it.
std::optional<float> paddle_rest_z(const std::string& model_name, std::string_view part) {
    const ModelLayer* model = model_layer_get(model_name);
    if (!model) return std::nullopt;
    if (model->root.name == part) return model->root.rotation[2];
    const ModelPart* found = model_part_find(part, model->root);
    if (!found) return std::nullopt;
    return found->rotation[2];
}

}  // namespace

std::array<EntityVertex, 4> object_quad_vertices(const QuadCorners4& corners, const QuadMapping& mapping) {
    return quad_shifted(corners, mapping, 0, 0, mapping.colour);
}

// A unit square from 0 to 1 ends up spanning -0.5 to 0.5 in x and -0.25 to 0.75 in y. The
// mapping's own colour is not used.
std::array<EntityVertex, 4> object_quad_vertices_low(const QuadCorners4& corners, const QuadMapping& mapping) {
    return quad_shifted(corners, mapping, -0.5f, -0.25f, 0xFFFFFFFFu);
}

std::array<EntityVertex, 4> object_quad_vertices_centered(const QuadCorners4& corners, const QuadMapping& mapping) {
    return quad_shifted(corners, mapping, -0.5f, -0.5f, mapping.colour);
}

void object_quad_append(const std::array<EntityVertex, 4>& q, bool two_sided, std::vector<EntityVertex>& out) {
    out.insert(out.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    // The same corners in opposite winding, so that one of the two pairs survives back-face
    // culling from either side; the quad then takes 12 vertices instead of 6.
    if (two_sided) out.insert(out.end(), {q[0], q[2], q[1], q[0], q[3], q[2]});
}

// The pitch turn acts on the quad first and the yaw turn after it; swapping them would tilt the
// quad about the wrong axis. At yaw 180 and pitch 0 both angles are zero.
Mat4 billboard_rotation(float yaw, float pitch) {
    Mat4 m = mat4_rotation_y(180.0f - yaw);
    mat4_then(m, mat4_rotation_x(-pitch));
    return m;
}

Mat4 mat4_product_list(std::span<const Mat4> matrices) {
    Mat4 m = mat4_identity();
    for (const Mat4& next : matrices) mat4_then(m, next);
    return m;
}

// The Hamilton product: as a rotation, b acts first and then a, so the order of the arguments
// matters.
Quaternion quat_mul(const Quaternion& a, const Quaternion& b) {
    const auto [ax, ay, az, aw] = a;
    const auto [bx, by, bz, bw] = b;
    return {aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz};
}

// The angles fit the Rz Ry Rx order of model_part_matrix. The quaternion has to be of unit length,
// because the y term is not divided by its length. For example {0, 0, 0.7071, 0.7071} gives a z
// turn of pi/2 and no other.
Vec3 quat_to_euler(const Quaternion& q) {
    const auto [x, y, z, w] = q;
    const float ax = std::atan2(2 * (x * w + y * z), w * w - x * x - y * y + z * z);
    // Rounding can push the value just past 1, where asin would return NaN.
    const float ay = std::asin(std::clamp(-2 * (x * z - y * w), -1.0f, 1.0f));
    const float az = std::atan2(2 * (z * w + x * y), x * x + w * w - y * y - z * z);
    return {ax, ay, az};
}

int32_t experience_orb_icon(int32_t v) {
    // Has to stay in descending order, since the first threshold passed decides. The comparison is
    // strict: 2 gives icon 0, 3 gives 1, 17 gives 3 and 2477 gives 10.
    static constexpr std::array<int32_t, 10> kThresholds{2476, 1236, 616, 306, 148, 72, 36, 16, 6, 2};
    for (size_t i = 0; i < kThresholds.size(); ++i)
        if (v > kThresholds[i]) return int32_t(10 - i);
    return 0;
}

bool item_is_filled_map(uint32_t item_id, const ItemNameLookup& item_name) {
    // An unset lookup answers no instead of being called.
    return item_name && item_name(item_id) == "filled_map";
}

uint32_t object_light_colour(const std::array<float, 3>& light) {
    uint32_t packed = 0xFF000000u;
    for (size_t i = 0; i < 3; ++i) {
        const float value = light[i] * 255.0f;
        // NaN fails both comparisons and stays dark.
        const float clamped = value > 0.0f ? std::min(value, 255.0f) : 0.0f;
        // The clamp keeps a channel from spilling into the next one, and the fraction is cut off:
        // light {1, 0.5, 0} packs to 0xFF007FFF.
        packed |= uint32_t(clamped) << (8 * i);
    }
    return packed;
}

void model_render_named(EntityTextures& textures, std::string_view model, const std::string& texture,
                        const Mat4& matrix, const PoseCallback& pose, const std::array<float, 3>& light,
                        std::vector<EntityVertex>& out) {
    const ModelLayer* layer = model_layer_get(model);
    if (!layer) return;
    const std::optional<EntityTextureRef> found = entity_texture_lookup(textures, texture);
    if (!found) return;
    model_render(*layer, matrix, pose, found->layer, found->extent, object_light_colour(light), out);
}

// The x turn swings between -pi/3 and -pi/12, the y turn between -pi/4 and pi/4. The y sine runs
// on 1 - t, so the two are out of step. The right paddle mirrors y about pi/2: at t = 1 the left y
// is 0 and the right y is pi.
std::array<float, 2> boat_paddle_turn(float t, bool right) {
    const float x = std::clamp((1.0f - std::sin(t)) * 0.5f, 0.0f, 1.0f) * kObjectPi / 4 - kObjectPi / 3;
    const float y = std::clamp((std::sin(1.0f - t) + 1.0f) * 0.5f, 0.0f, 1.0f) * kObjectPi / 2 - kObjectPi / 4;
    return {x, right ? kObjectPi - y : y};
}

PoseCallback boat_paddle_pose(float left, float right, std::string kind, std::string wood) {
    return [left, right, model = kind + "/" + wood + "#main"](std::string_view name) -> std::optional<PartPose> {
        const bool is_left = name == "left_paddle";
        if (!is_left && name != "right_paddle") return std::nullopt;
        const std::optional<float> z = paddle_rest_z(model, name);
        if (!z) return std::nullopt;
        const auto [x, y] = boat_paddle_turn(is_left ? left : right, !is_left);
        PartPose pose;
        // A pose rotation replaces all three angles, so the model's own z has to be read back and
        // passed along; without it the paddle would lose its resting tilt.
        pose.rotation = Vec3{x, y, *z};
        return pose;
    };
}

// At jaw 0 both jaws have a z turn of pi; at jaw 1 they stand 63 degrees to either side of it, at
// 0.65 pi and 1.35 pi. The lift is in model units, 16 to a block.
PoseCallback evoker_fangs_pose(float jaw, float base_lift) {
    return [jaw, base_lift](std::string_view name) -> std::optional<PartPose> {
        PartPose pose;
        if (name == "upper_jaw") {
            pose.rotation = Vec3{0, 0, kObjectPi - 0.35f * jaw * kObjectPi};
        } else if (name == "lower_jaw") {
            pose.rotation = Vec3{0, kObjectPi, kObjectPi + 0.35f * jaw * kObjectPi};
        } else if (name == "base") {
            pose.offset = {0, base_lift, 0};
        } else {
            return std::nullopt;
        }
        return pose;
    };
}

PoseCallback end_crystal_pose(const Vec3& outer, float bob, const Vec3& inner, bool show_bottom) {
    return [outer, bob, inner, show_bottom](std::string_view name) -> std::optional<PartPose> {
        PartPose pose;
        if (name == "outer_glass") {
            pose.rotation = outer;
            // Half the bob, in model units: a bob of 8 moves the glass 4 units, a quarter of a
            // block.
            pose.offset = {0, bob * 0.5f, 0};
        } else if (name == "inner_glass" || name == "cube") {
            pose.rotation = inner;
        } else if (name == "base") {
            pose.rotation = Vec3{0, 0, 0};
            pose.visible = show_bottom;
        } else {
            return std::nullopt;
        }
        return pose;
    };
}

// Angles are in radians and replace the head's modelled rotation, its z turn included.
PoseCallback wither_skull_pose(float x, float y) {
    return [x, y](std::string_view name) -> std::optional<PartPose> {
        if (name != "head") return std::nullopt;
        PartPose pose;
        pose.rotation = Vec3{x, y, 0};
        return pose;
    };
}

// A real callable that never answers, because calling an empty std::function throws.
PoseCallback no_pose() {
    return [](std::string_view) -> std::optional<PartPose> { return std::nullopt; };
}
