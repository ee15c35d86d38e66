/*
 * Checks how box models turn into triangles and how poses alter them. A box with three different
 * side lengths goes through model_render with an identity matrix, so each face can be told by its
 * position, shade, texture region and winding. Further tests give a pose callback that hides,
 * turns or moves parts, look a part up with model_part_locate, and call model_part_tree_render
 * directly to compare a resting model with an attacking one.
 */
#include "render/model_render.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const Mat4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Each of the low six bits of faces turns on one side of the box. Since no two sides are of equal
// length, a mix-up of axes changes a position or a texture corner.
ModelLayer one_box_layer(uint8_t faces, bool mirror = false) {
    ModelLayer layer;
    layer.texture_width = layer.texture_height = 64;
    layer.root.name = "root";
    layer.root.scale = {1, 1, 1};
    ModelCube cube;
    cube.u = 8;
    cube.v = 4;
    cube.origin = {0, 0, 0};
    cube.size = {16, 32, 48};  // one, two and three blocks
    cube.faces = faces;
    cube.mirror = mirror;
    layer.root.cubes.push_back(cube);
    return layer;
}

std::vector<EntityVertex> draw(const ModelLayer& layer, const PoseCallback& pose = nullptr) {
    std::vector<EntityVertex> out;
    // The colour is plain white, so the low byte of each vertex shows the shade alone. The 3 is
    // the layer number expected back on the vertices.
    model_render(layer, kIdentity, pose, 3, {1, 1}, 0xFFFFFFFFu, out);
    return out;
}

// The cross product of two edges, left unnormalised because callers use only its sign. Swapping
// two corners flips it, which is how a wrong winding shows.
Vec3 triangle_normal(const EntityVertex& a, const EntityVertex& b, const EntityVertex& c) {
    const Vec3 u{b.position[0] - a.position[0], b.position[1] - a.position[1], b.position[2] - a.position[2]};
    const Vec3 v{c.position[0] - a.position[0], c.position[1] - a.position[1], c.position[2] - a.position[2]};
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

TEST(ModelRender, FaceMaskPicksFacesWithTheirShadeUvAndPlace) {
    EXPECT_TRUE(draw(one_box_layer(0)).empty());
    struct Case {
        uint8_t bit;
        int axis;       // the face's constant axis
        float at;       // its coordinate there, blocks
        uint8_t shade;  // of 255
        // The region's smallest corner in pixels, later divided by the texture size of 64. It may
        // lie beyond the image: 8 + 96 + 16 = 120 gives 1.875, and that must come out unwrapped.
        float u_min, v_min;  // pixels
    };
    // Box 16 x 32 x 48 units = 1 x 2 x 3 blocks; w 16, h 32, d 48; U 8, V 4.
    for (const Case& c : {Case{0, 1, 0, 102, 8 + 48, 4}, Case{1, 1, 2, 255, 8 + 48 + 16, 4},
                          Case{2, 2, 0, 188, 8 + 48, 4 + 48}, Case{3, 2, 3, 188, 8 + 96 + 16, 4 + 48},
                          Case{4, 0, 0, 126, 8, 4 + 48}, Case{5, 0, 1, 126, 8 + 48 + 16, 4 + 48}}) {
        const std::vector<EntityVertex> out = draw(one_box_layer(uint8_t(1u << c.bit)));
        ASSERT_EQ(out.size(), 6u) << int(c.bit);
        float u_min = 1e9f, v_min = 1e9f;
        for (const EntityVertex& v : out) {
            EXPECT_FLOAT_EQ(v.position[c.axis], c.at) << int(c.bit);
            EXPECT_EQ(v.colour & 0xFF, c.shade) << int(c.bit);
            EXPECT_EQ(v.colour >> 24, 0xFFu);
            EXPECT_EQ(v.layer, 3);
            u_min = std::min(u_min, v.u);
            v_min = std::min(v_min, v.v);
        }
        EXPECT_FLOAT_EQ(u_min, c.u_min / 64) << int(c.bit);
        EXPECT_FLOAT_EQ(v_min, c.v_min / 64) << int(c.bit);
        // Both triangles face outward along the face's axis.
        for (size_t t = 0; t < 6; t += 3) {
            const Vec3 n = triangle_normal(out[t], out[t + 1], out[t + 2]);
            // Odd bits are the faces at the far end of their axis, at 2, 3 and 1 blocks, and look
            // along it. Even bits lie at 0 and look the other way.
            const float outward = c.bit % 2 == 1 ? 1.0f : -1.0f;
            EXPECT_GT(n[c.axis] * outward, 0) << int(c.bit);
        }
    }
}

TEST(ModelRender, MirroredBoxSwapsItsSidesAndKeepsOutwardWinding) {
    // Bit 4 normally lies at x = 0 and bit 5 at x = 1; mirroring exchanges them across the box's
    // width of one block.
    for (const auto& [bit, at] : {std::pair<uint8_t, float>{4, 1.0f}, {5, 0.0f}}) {
        const std::vector<EntityVertex> plain = draw(one_box_layer(uint8_t(1u << bit)));
        const std::vector<EntityVertex> mirrored = draw(one_box_layer(uint8_t(1u << bit), true));
        ASSERT_EQ(mirrored.size(), 6u);
        float u_min_plain = 1e9f, u_min_mirror = 1e9f;
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(mirrored[i].position[0], at);
            u_min_plain = std::min(u_min_plain, plain[i].u);
            u_min_mirror = std::min(u_min_mirror, mirrored[i].u);
        }
        EXPECT_FLOAT_EQ(u_min_plain, u_min_mirror);  // its own image region
        // The face now lies on the other side; its triangles point away from the box.
        const float outward = bit == 4 ? 1.0f : -1.0f;
        // Flipping positions alone would turn the triangles inside out, so the corner order has to
        // be reversed along with them.
        EXPECT_GT(triangle_normal(mirrored[0], mirrored[1], mirrored[2])[0] * outward, 0);
        EXPECT_GT(triangle_normal(mirrored[3], mirrored[4], mirrored[5])[0] * outward, 0);
    }
}

TEST(ModelRender, PoseAnswersHideReplaceAndAdd) {
    ModelLayer layer = one_box_layer(63);
    ModelPart child;
    child.name = "child";
    child.scale = {1, 1, 1};
    child.cubes = layer.root.cubes;
    layer.root.children.push_back(child);
    const auto hide_root = [](std::string_view name) -> std::optional<PartPose> {
        PartPose pose;
        // The child's own answer says visible, yet nothing may be drawn: hiding a part hides
        // everything below it.
        pose.visible = name != "root";
        return pose;
    };
    EXPECT_TRUE(draw(layer, hide_root).empty());
    // Hidden parts are still found, with their pose.
    const auto moved = [](std::string_view name) -> std::optional<PartPose> {
        // No answer leaves the root with its modelled pose and visible.
        if (name != "child") return std::nullopt;
        PartPose pose;
        pose.rotation = Vec3{0, 0, 1};
        pose.rotation_add = {0, 0, 0.5f};
        pose.offset = {16, 0, 0};
        pose.visible = false;
        return pose;
    };
    const std::optional<Mat4> at = model_part_locate(layer.root, kIdentity, moved, "child");
    ASSERT_TRUE(at);
    EXPECT_FLOAT_EQ((*at)[12], 1.0f);  // the offset, in blocks
    // The rotation of 1 replaces the modelled one and 0.5 is then added, so the part stands at 1.5
    // radians around z.
    EXPECT_NEAR((*at)[0], std::cos(1.5f), 1e-6);  // replaced, then added
    EXPECT_NEAR((*at)[1], std::sin(1.5f), 1e-6);
    EXPECT_FALSE(model_part_locate(layer.root, kIdentity, moved, "nothing"));
    // Root and child have six faces each, 72 vertices in all. With the child hidden only the
    // root's 36 remain.
    EXPECT_EQ(draw(layer, moved).size(), 36u);
}

TEST(ModelRender, ZeroScaleCollapsesAndZeroDirectionsShadeFull) {
    ModelLayer layer = one_box_layer(63);
    // A zero scale also flattens the face directions to zero length, where a plain normalise would
    // divide by zero. The faces are still emitted, all at one point and with the full shade of
    // 255.
    layer.root.scale = {0, 0, 0};
    const std::vector<EntityVertex> out = draw(layer);
    ASSERT_EQ(out.size(), 36u);
    for (const EntityVertex& v : out) {
        EXPECT_EQ(v.position, (Vec3{0, 0, 0}));
        EXPECT_EQ(v.colour & 0xFF, 255u);
    }
}

TEST(ModelRender, WalkMovesOnlyTheLimbsItShould) {
    // The root's box has no faces, so the output holds the arms alone: left first as vertices 0 to
    // 35, then right as 36 to 71.
    ModelLayer layer = one_box_layer(0);
    for (const char* name : {"left_arm", "right_arm"}) {
        ModelPart arm;
        arm.name = name;
        arm.limb = part_limb_of(name);
        arm.scale = {1, 1, 1};
        arm.cubes = one_box_layer(63).root.cubes;
        layer.root.children.push_back(arm);
    }
    const Mat34 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    ModelDrawParams still;
    std::vector<EntityVertex> rest, swung;
    model_part_tree_render(layer, layer.root, identity, still, rest);
    ModelDrawParams attack = still;
    attack.attacking = true;
    attack.attack_progress = 0.5f;
    model_part_tree_render(layer, layer.root, identity, attack, swung);
    ASSERT_EQ(rest.size(), 72u);
    ASSERT_EQ(swung.size(), 72u);
    EXPECT_FLOAT_EQ(rest[0].position[1], 0.0f);  // unscaled model units: the box as parsed
    for (size_t i = 0; i < 36; ++i) EXPECT_EQ(rest[i].position, swung[i].position);  // left arm
    bool moved = false;
    // One moved vertex is enough, because corners on the axis the arm turns around can stay where
    // they were.
    for (size_t i = 36; i < 72; ++i) moved |= rest[i].position != swung[i].position;
    EXPECT_TRUE(moved);
}

}  // namespace
