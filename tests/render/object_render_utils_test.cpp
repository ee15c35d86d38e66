// The object renderer's small parts: orb icons, quaternions, the billboard turn,
// quads and the pose callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "render/mat4_ops.h"
#include "render/object_render_utils.h"

namespace {
namespace object_render_utils_test {

constexpr float kPi = std::numbers::pi_v<float>;

TEST(ObjectRenderUtils, OrbIconsByValue) {
    // Values sit on both sides of a step: 2 gives icon 0 and 3 gives 1, 6 still gives 1 and 7
    // gives 2. Negative values take the first icon, and the largest int stays at the last one, 10.
    for (const auto& [value, icon] : {std::pair{2, 0}, {3, 1}, {6, 1}, {7, 2}, {20, 3}, {2476, 9}, {2477, 10},
                                      {-1, 0}, {-5, 0}, {2147483647, 10}})
        EXPECT_EQ(experience_orb_icon(value), icon) << value;
}

TEST(ObjectRenderUtils, QuaternionsAndEulerAngles) {
    const Quaternion identity{0, 0, 0, 1}, q{0.1f, -0.7f, 0.3f, 0.6f};
    EXPECT_EQ(quat_mul(identity, q), q);
    EXPECT_EQ(quat_mul(q, identity), q);
    EXPECT_EQ(quat_to_euler(identity), (Vec3{0, 0, 0}));
    // 2(yw - xz) a hair above 1: the angle about y is exactly a quarter turn.
    const Vec3 over = quat_to_euler({0, 0.7072f, 0, 0.7072f});
    // Twice 0.7072 squared is about 1.00026, outside the range of asin, so without a clamp this
    // would be NaN.
    EXPECT_EQ(over[1], std::asin(1.0f));
    EXPECT_FLOAT_EQ(over[1], kPi / 2);
    // Quarter turns come back as such (asin is coarse so close to its end).
    const float h = std::sqrt(0.5f);
    // Near 1 a single float step of about 6e-8 moves asin by about 3.5e-4, hence a wider tolerance
    // than for the x angle.
    EXPECT_NEAR(quat_to_euler({0, h, 0, h})[1], kPi / 2, 1e-3f);
    EXPECT_NEAR(quat_to_euler({h, 0, 0, h})[0], kPi / 2, 1e-4f);
}

TEST(ObjectRenderUtils, MatricesAndQuads) {
    // With both angles 0 the billboard is still turned half way round y: x and z flip, y stays.
    const Mat4 half = billboard_rotation(0, 0);
    EXPECT_NEAR(half[0], -1, 1e-6f);
    EXPECT_NEAR(half[5], 1, 1e-6f);
    EXPECT_NEAR(half[10], -1, 1e-6f);
    EXPECT_EQ(mat4_product_list({}), mat4_identity());
    const Mat4 t = mat4_translation(1, 2, 3);
    EXPECT_EQ(mat4_product_list(std::array<Mat4, 1>{t}), t);
    EXPECT_EQ(mat4_product_list(std::array<Mat4, 2>{t, mat4_scaling(2, 2, 2)})[0], 2);

    QuadMapping mapping;
    mapping.matrix = mat4_translation(10, 0, 0);
    mapping.texture = {4, {0.5f, 0.25f}};
    mapping.colour = 0xFF102030u;
    // Each corner is x, y, u, v. The mapping scales u and v by the texture's extent, so corner 1
    // with u 1 and v 1 ends at 0.5 and 0.25.
    const QuadCorners4 corners{{{0, 0, 0, 1}, {1, 0, 1, 1}, {1, 1, 1, 0}, {0, 1, 0, 0}}};
    const auto plain = object_quad_vertices(corners, mapping);
    const auto low = object_quad_vertices_low(corners, mapping);
    const auto centered = object_quad_vertices_centered(corners, mapping);
    EXPECT_EQ(plain[1].position, (Vec3{11, 0, 0}));
    // The low quad moves by -0.5 in x and -0.25 in y before the matrix: 1 - 0.5 + 10 = 10.5. The
    // centered one moves by -0.5 in both.
    EXPECT_EQ(low[1].position, (Vec3{10.5f, -0.25f, 0}));
    EXPECT_EQ(centered[2].position, (Vec3{10.5f, 0.5f, 0}));
    EXPECT_EQ(plain[1].u, 0.5f);
    EXPECT_EQ(plain[1].v, 0.25f);
    EXPECT_EQ(plain[1].layer, 4);
    // The low quad ignores the mapping's colour and stays white, unlike the centered one.
    EXPECT_EQ(low[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(centered[0].colour, 0xFF102030u);
    std::vector<EntityVertex> out;
    object_quad_append(plain, false, out);
    EXPECT_EQ(out.size(), 6u);
    object_quad_append(plain, true, out);
    // Two sides add 12 vertices to the 6 already there.
    EXPECT_EQ(out.size(), 18u);
    // Skips the first call's 6 and the second call's 6 front vertices, then takes the second of
    // the reversed ones.
    EXPECT_EQ(out[6 + 7].position, plain[2].position);  // the reversed pair: 0 2 1
}

TEST(ObjectRenderUtils, PoseCallbacks) {
    const auto [x, y] = boat_paddle_turn(0, false);
    // At time 0 the stroke is half way through its range of a quarter turn: 0.3927 - 1.0472 =
    // -0.6545.
    EXPECT_NEAR(x, kPi / 4 * 0.5f - kPi / 3, 1e-6f);
    EXPECT_NEAR(boat_paddle_turn(0, true)[1], kPi - y, 1e-6f);
    // The built-in stand-in boat has no paddles: they are left as modelled.
    EXPECT_FALSE(boat_paddle_pose(0, 0, "boat", "oak")("left_paddle"));
    EXPECT_FALSE(boat_paddle_pose(0, 0, "boat", "nowhere")("right_paddle"));

    // A callback answers by part name. No answer leaves the part as modelled, and an answer
    // without a rotation, as for "base", only moves it.
    const PoseCallback fangs = evoker_fangs_pose(0, -3);
    EXPECT_NEAR((*fangs("upper_jaw")->rotation)[2], kPi, 1e-6f);
    EXPECT_NEAR((*fangs("lower_jaw")->rotation)[1], kPi, 1e-6f);
    EXPECT_NEAR((*fangs("lower_jaw")->rotation)[2], kPi, 1e-6f);
    EXPECT_FALSE(fangs("base")->rotation);
    EXPECT_EQ(fangs("base")->offset[1], -3);
    EXPECT_FALSE(fangs("tooth"));

    const PoseCallback crystal = end_crystal_pose({1, 2, 3}, 4, {5, 6, 7}, false);
    EXPECT_EQ(crystal("outer_glass")->offset[1], 2);
    EXPECT_EQ(*crystal("cube")->rotation, (Vec3{5, 6, 7}));
    EXPECT_FALSE(crystal("base")->visible);
    EXPECT_EQ(*wither_skull_pose(0.5f, 0.25f)("head")->rotation, (Vec3{0.5f, 0.25f, 0}));
    EXPECT_FALSE(no_pose()("head"));
}

TEST(ObjectRenderUtils, OnlyTheWholeNameIsAFilledMap) {
    const ItemNameLookup names = [](uint32_t id) -> std::string {
        // The second name would pass a prefix test, and "map" would pass a search the other way
        // round.
        return id == 1 ? "filled_map" : id == 2 ? "filled_map_extra" : "map";
    };
    EXPECT_TRUE(item_is_filled_map(1, names));
    EXPECT_FALSE(item_is_filled_map(2, names));
    EXPECT_FALSE(item_is_filled_map(3, names));
    // Without a lookup there is no name to compare, so even id 1 is not a map.
    EXPECT_FALSE(item_is_filled_map(1, ItemNameLookup{}));
}

TEST(ObjectRenderUtils, LightColoursClampAndDarkenNaN) {
    // Red is the lowest byte and alpha is always full. 0.5 * 255 = 127.5 is cut down to 127, which
    // is 0x7F.
    EXPECT_EQ(object_light_colour({1, 0.5f, 0}), 0xFF007F00u | 0xFFu);
    EXPECT_EQ(object_light_colour({2, -1, NAN}), 0xFF0000FFu);
}

}  // namespace object_render_utils_test
}  // namespace
