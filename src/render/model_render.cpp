/*
 * Turns a tree of model parts into shaded, textured triangles appended to a vertex list. Two walks
 * lead to the same box mesher: model_render asks a callback for each part's pose, while
 * model_part_tree_render derives it from the part's limb role and the walk parameters. Both
 * multiply matrices from parent to child, so a part carries its children along. The first walk
 * converts model units to blocks itself; the second applies no such factor, so any shrinking must
 * already be in the parent matrix. model_part_locate repeats the first walk's matrices without
 * drawing.
 */
#include "render/model_render.h"

#include <algorithm>
#include <cmath>

namespace {

// One model unit is a sixteenth of a block.
constexpr float kModelUnit = 0.0625f;
constexpr float kModelPi = 3.1415927f;

// A Mat34 is stored row by row, with the translation in elements 3, 7 and 11.
Vec3 mat34_apply(const Mat34& m, float x, float y, float z) {
    return {m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
            m[8] * x + m[9] * y + m[10] * z + m[11]};
}

// Scales the three axes but leaves the translation alone, so a box shrinks about its part's pivot
// without the pivot moving.
Mat34 mat34_scaled(const Mat34& m, float s) {
    Mat34 out = m;
    for (size_t row = 0; row < 3; ++row)
        for (size_t col = 0; col < 3; ++col) out[row * 4 + col] *= s;
    return out;
}

// Two fixed lights, as the game shades its entity faces.
float face_shade(const Mat34& m, size_t axis, float sign) {
    // The column for an axis is where that local axis points after the transform; the sign selects
    // one of its two faces.
    const float nx = m[axis] * sign, ny = m[4 + axis] * sign, nz = m[8 + axis] * sign;
    const float q = nx * nx + ny * ny + nz * nz;
    // A part scaled to nothing has no direction to normalise, so it gets full brightness. Written
    // as a negation, the test catches NaN too.
    if (!(q >= 1e-18f)) return 1.0f;
    const float len = std::sqrt(q);
    const float x = nx / len, y = ny / len, z = nz / len;
    const float d0 = std::max(0.0f, 0.16169041f * x + 0.8084521f * y - 0.5659165f * z);
    const float d1 = std::max(0.0f, -0.16169041f * x + 0.8084521f * y + 0.5659165f * z);
    // A face towards +y adds up to 1.37 and is cut to 1, one towards +x gets about 0.5, and one
    // towards -y gets only the base of 0.4.
    return std::min(1.0f, (d0 + d1) * 0.6f + 0.4f);
}

uint8_t shaded_channel(uint8_t channel, float shade) {
    const float value = float(channel) * shade;
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

struct FaceCorner {
    uint8_t corner;  // bit 0 x1, bit 1 y1, bit 2 z1
    float pu, pv;
};

// bit is the face's place in the cube's face mask; axis and sign give the local direction it looks
// in.
struct FaceRule {
    uint8_t bit;
    uint8_t axis;
    float sign;
};

// The part's local matrix in blocks, with the callback's answer applied (its
// visibility is the caller's business).
Mat34 posed_part_matrix(const ModelPart& part, const std::optional<PartPose>& answer) {
    Vec3 rotation = part.rotation;
    Vec3 pivot = part.pivot;
    if (answer) {
        // A given rotation replaces the model's own, and rotation_add then goes on top of
        // whichever one is in use.
        if (answer->rotation) rotation = *answer->rotation;
        for (size_t i = 0; i < 3; ++i) {
            rotation[i] += answer->rotation_add[i];
            pivot[i] += answer->offset[i];
        }
    }
    // The offset is added before this step, so callbacks give it in model units: an offset of 16
    // moves the part by one block.
    for (float& p : pivot) p *= kModelUnit;
    return model_part_matrix(pivot, rotation, part.scale);
}

}  // namespace

// The 4x4 matrix is stored by columns, so this also transposes. Its bottom row is dropped, which
// is right only for 0 0 0 1; a projection would not survive.
Mat34 mat34_from_mat4(const Mat4& m) {
    return {m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13], m[2], m[6], m[10], m[14]};
}

Mat4 mat4_from_mat34(const Mat34& m) {
    return {m[0], m[4], m[8], 0, m[1], m[5], m[9], 0, m[2], m[6], m[10], 0, m[3], m[7], m[11], 1};
}

// The result applies b first and then a. The bottom rows count as 0 0 0 1, which is why only the
// last column picks up a's translation.
Mat34 mat34_mul(const Mat34& a, const Mat34& b) {
    Mat34 out{};
    for (size_t row = 0; row < 3; ++row) {
        for (size_t col = 0; col < 4; ++col) {
            float sum = a[row * 4] * b[col] + a[row * 4 + 1] * b[4 + col] + a[row * 4 + 2] * b[8 + col];
            if (col == 3) sum += a[row * 4 + 3];
            out[row * 4 + col] = sum;
        }
    }
    return out;
}

// A point is scaled first, then turned about x, y and z in that order, and moved to the pivot
// last. The pivot is not affected by the scale.
Mat34 model_part_matrix(const Vec3& pivot, const Vec3& rotation, const Vec3& scale) {
    const float sx = std::sin(rotation[0]), cx = std::cos(rotation[0]);
    const float sy = std::sin(rotation[1]), cy = std::cos(rotation[1]);
    const float sz = std::sin(rotation[2]), cz = std::cos(rotation[2]);
    // Rz * Ry * Rx, then each column scaled.
    const float r00 = cz * cy, r01 = cz * sy * sx - sz * cx, r02 = cz * sy * cx + sz * sx;
    const float r10 = sz * cy, r11 = sz * sy * sx + cz * cx, r12 = sz * sy * cx - cz * sx;
    const float r20 = -sy, r21 = cy * sx, r22 = cy * cx;
    return {r00 * scale[0], r01 * scale[1], r02 * scale[2], pivot[0],
            r10 * scale[0], r11 * scale[1], r12 * scale[2], pivot[1],
            r20 * scale[0], r21 * scale[1], r22 * scale[2], pivot[2]};
}

// Red goes into the lowest byte and alpha into the highest; model_render unpacks in the same
// order.
uint32_t entity_colour_pack(const std::array<uint8_t, 4>& rgba) {
    return uint32_t(rgba[0]) | uint32_t(rgba[1]) << 8 | uint32_t(rgba[2]) << 16 | uint32_t(rgba[3]) << 24;
}

// Appends up to six faces of two triangles each, 36 vertices in all. The inflation enlarges only
// the corners; texture coordinates use the plain size, so an inflated box shows the same texels
// stretched.
void model_cube_mesh(float texture_width, float texture_height, const ModelCube& cube, const Mat34& matrix,
                     const ModelDrawParams& params, std::vector<EntityVertex>& out) {
    // Room for the whole box at once, growing geometrically: an exact reserve per box
    // would copy the list again for every box drawn.
    if (out.capacity() - out.size() < 36) out.reserve(std::max(out.capacity() * 2, out.size() + 36));
    float x0 = cube.origin[0] - cube.inflate[0], x1 = cube.origin[0] + cube.size[0] + cube.inflate[0];
    const float y0 = cube.origin[1] - cube.inflate[1], y1 = cube.origin[1] + cube.size[1] + cube.inflate[1];
    const float z0 = cube.origin[2] - cube.inflate[2], z1 = cube.origin[2] + cube.size[2] + cube.inflate[2];
    if (cube.mirror) std::swap(x0, x1);
    std::array<Vec3, 8> corners;
    for (uint8_t i = 0; i < 8; ++i)
        corners[i] = mat34_apply(matrix, i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0);

    // These factors turn texels into layer coordinates. With a width of 64, a scale of 1 and an
    // extent of 0.5, texel 32 lands on 0.25.
    const float ku = params.uv_extent[0] / (texture_width * cube.u_scale);
    const float kv = params.uv_extent[1] / (texture_height * cube.v_scale);
    const float U = cube.u, V = cube.v, w = cube.size[0], h = cube.size[1], d = cube.size[2];
    // Corner index: bit 0 x1, bit 1 y1, bit 2 z1.
    const std::array<FaceRule, 6> rules{{{0, 1, -1}, {1, 1, 1}, {4, 0, -1}, {2, 2, -1}, {5, 0, 1}, {3, 2, 1}}};
    // Rows match the rules above by index, so both lists must change together. The box is unfolded
    // with the two y faces in the top strip, d texels high, and the four sides below it. For an
    // 8x8x8 box at 0, 0 the z0 face covers 8 to 16 in both directions.
    const std::array<std::array<FaceCorner, 4>, 6> faces{{
        {{{5, U + d + w, V}, {4, U + d, V}, {0, U + d, V + d}, {1, U + d + w, V + d}}},
        {{{3, U + d + 2 * w, V + d}, {2, U + d + w, V + d}, {6, U + d + w, V}, {7, U + d + 2 * w, V}}},
        {{{0, U + d, V + d}, {4, U, V + d}, {6, U, V + d + h}, {2, U + d, V + d + h}}},
        {{{1, U + d + w, V + d}, {0, U + d, V + d}, {2, U + d, V + d + h}, {3, U + d + w, V + d + h}}},
        {{{5, U + 2 * d + w, V + d}, {1, U + d + w, V + d}, {3, U + d + w, V + d + h}, {7, U + 2 * d + w, V + d + h}}},
        {{{4, U + 2 * d + 2 * w, V + d}, {5, U + 2 * d + w, V + d}, {7, U + 2 * d + w, V + d + h}, {6, U + 2 * d + 2 * w, V + d + h}}},
    }};
    // Mirrored boxes emit their corners in reverse so the winding stays outward.
    static constexpr std::array<uint8_t, 6> kPlainOrder{0, 1, 2, 0, 2, 3};
    static constexpr std::array<uint8_t, 6> kMirrorOrder{3, 2, 1, 3, 1, 0};
    const auto& order = cube.mirror ? kMirrorOrder : kPlainOrder;
    for (size_t f = 0; f < 6; ++f) {
        // A face whose mask bit is clear is left out.
        if (!(cube.faces >> rules[f].bit & 1)) continue;
        const float shade = face_shade(matrix, rules[f].axis, rules[f].sign);
        // Shading darkens the colour only; alpha passes through unchanged.
        const uint32_t colour = entity_colour_pack({shaded_channel(params.colour[0], shade),
                                                    shaded_channel(params.colour[1], shade),
                                                    shaded_channel(params.colour[2], shade), params.colour[3]});
        for (uint8_t index : order) {
            const FaceCorner& c = faces[f][index];
            out.push_back({corners[c.corner], c.pu * ku, c.pv * kv, params.texture_layer, colour});
        }
    }
}

void model_part_render(float texture_width, float texture_height, const ModelPart& part, const Mat34& parent,
                       const PoseCallback& pose, const ModelDrawParams& params, std::vector<EntityVertex>& out) {
    // Without a callback, or without an answer for this part, the model's own pose holds.
    const std::optional<PartPose> answer = pose ? pose(part.name) : std::nullopt;
    // Returning here drops the children as well, so hiding a part hides everything attached to it.
    if (answer && !answer->visible) return;
    const Mat34 world = mat34_mul(parent, posed_part_matrix(part, answer));
    // Only the boxes use the shrunken matrix. Children receive world, since their pivots are
    // converted on their own and would otherwise shrink again at each level.
    const Mat34 boxes = mat34_scaled(world, kModelUnit);
    for (const ModelCube& cube : part.cubes) model_cube_mesh(texture_width, texture_height, cube, boxes, params, out);
    for (const ModelPart& child : part.children)
        model_part_render(texture_width, texture_height, child, world, pose, params, out);
}

void model_render(const ModelLayer& layer, const Mat4& matrix, const PoseCallback& pose, float texture_layer,
                  std::array<float, 2> uv_extent, uint32_t colour, std::vector<EntityVertex>& out) {
    ModelDrawParams params;
    params.texture_layer = texture_layer;
    params.uv_extent = uv_extent;
    params.colour = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24)};
    model_part_render(layer.texture_width, layer.texture_height, layer.root, mat34_from_mat4(matrix), pose, params,
                      out);
}

void model_part_tree_render(const ModelLayer& layer, const ModelPart& part, const Mat34& parent,
                            const ModelDrawParams& params, std::vector<EntityVertex>& out) {
    const float s = params.limb_swing * 0.6662f, a = params.limb_swing_amount;
    Vec3 rotation = part.rotation;
    switch (part.limb) {
        case PartLimb::None: break;
        case PartLimb::Head:
            rotation[1] += params.head_yaw * 0.017453292f;
            // Head angles come in degrees: 90 becomes about 1.57 radians.
            rotation[0] += params.head_pitch * 0.017453292f;
            break;
        case PartLimb::RightArm:
            // The right arm moves half a turn from the left one, and so in step with the left leg.
            rotation[0] += std::cos(s + kModelPi) * a * layer.arm_swing;
            if (layer.arms_raised) rotation[0] -= 1.5707964f;
            // The blow starts and ends at 0 and peaks halfway, at -1.2 radians for a progress of
            // 0.5. Only this arm strikes.
            if (params.attacking) rotation[0] += std::sin(params.attack_progress * -kModelPi) * 1.2f;
            break;
        case PartLimb::LeftArm:
            rotation[0] += std::cos(s) * a * layer.arm_swing;
            if (layer.arms_raised) rotation[0] -= 1.5707964f;
            break;
        case PartLimb::RightLeg:
        // Diagonal legs share a case, so a four-legged model trots.
        case PartLimb::LeftFrontLeg: rotation[0] += std::cos(s) * 1.4f * a; break;
        case PartLimb::LeftLeg:
        case PartLimb::RightFrontLeg: rotation[0] += std::cos(s + kModelPi) * 1.4f * a; break;
    }
    const Mat34 world = mat34_mul(parent, model_part_matrix(part.pivot, rotation, part.scale));
    for (const ModelCube& cube : part.cubes)
        model_cube_mesh(layer.texture_width, layer.texture_height, cube, world, params, out);
    for (const ModelPart& child : part.children) model_part_tree_render(layer, child, world, params, out);
}

// Searches depth first, starting with the part itself, so the first of several equal names wins.
// The result points into the given tree and is valid only as long as that tree is.
const ModelPart* model_part_find(std::string_view name, const ModelPart& part) {
    if (part.name == name) return &part;
    for (const ModelPart& child : part.children)
        if (const ModelPart* found = model_part_find(name, child)) return found;
    return nullptr;
}

namespace {

const ModelPart* part_locate_walk(const ModelPart& part, const Mat34& parent, const PoseCallback& pose,
                                  std::string_view name, Mat34& found) {
    // Visibility is not looked at, so a hidden part can still be located.
    const Mat34 world = mat34_mul(parent, posed_part_matrix(part, pose ? pose(part.name) : std::nullopt));
    if (part.name == name) {
        found = world;
        return &part;
    }
    for (const ModelPart& child : part.children)
        if (const ModelPart* hit = part_locate_walk(child, world, pose, name, found)) return hit;
    return nullptr;
}

}  // namespace

// The matrix returned carries the part's pose and scale with its pivot as the origin, in blocks
// and without the factor for box units.
std::optional<Mat4> model_part_locate(const ModelPart& root, const Mat4& matrix, const PoseCallback& pose,
                                      std::string_view name) {
    Mat34 found{};
    if (!part_locate_walk(root, mat34_from_mat4(matrix), pose, name, found)) return std::nullopt;
    return mat4_from_mat34(found);
}
