// The hand's placements against matrices worked out here in double precision from the
// same chain of steps, and the item plate's faces counted and lit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "render/hand_geometry.h"

namespace {

using Dmat = std::array<double, 16>;
constexpr double kPi = 3.14159265358979323846;

// Column-major product: row r of column c sits at index c * 4 + r, so a * b applies b to a point
// first. The accumulation relies on out starting at zero.
Dmat dmul(const Dmat& a, const Dmat& b) {
    Dmat out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) out[size_t(c * 4 + r)] += a[size_t(k * 4 + r)] * b[size_t(c * 4 + k)];
    return out;
}
// The offsets fill elements 12 to 14, the fourth column, which is why a test can read a height
// straight from element 13.
Dmat dt(double x, double y, double z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }
Dmat ds(double x, double y, double z) { return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}; }
// Angles are in degrees and turns are right-handed: drx(90) takes +y to +z, and in the same way
// dry(90) takes +z to +x and drz(90) takes +x to +y.
Dmat drx(double deg) {
    const double a = deg * kPi / 180, c = std::cos(a), s = std::sin(a);
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}
Dmat dry(double deg) {
    const double a = deg * kPi / 180, c = std::cos(a), s = std::sin(a);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}
Dmat drz(double deg) {
    const double a = deg * kPi / 180, c = std::cos(a), s = std::sin(a);
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}
// Multiplies from the left starting at the identity, so the last step listed is the first to act
// on a point. Swapping two steps generally changes the result.
Dmat chain(std::initializer_list<Dmat> steps) {
    Dmat m = dt(0, 0, 0);
    for (const Dmat& s : steps) m = dmul(m, s);
    return m;
}

// The tolerance is absolute and leaves room for rounding in the float matrix. The element index in
// the message gives column i / 4 and row i % 4.
void expect_close(const Mat4& got, const Dmat& want, const char* what, double tolerance = 2e-4) {
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " element " << i;
}

// The phase counts half turns, so phase 1 is pi radians. The absolute values make the offset dip
// downwards and the tilt go one way on both halves of a stride, while an amount of 0 leaves the
// identity.
Dmat dbob(double phase, double amount) {
    const double p = phase * kPi;
    return chain({dt(std::sin(p) * amount * 0.5, -std::abs(std::cos(p) * amount), 0), drz(std::sin(p) * amount * 3),
                  drx(std::abs(std::cos(p - 0.2) * amount) * 5)});
}

// Bobbing, sway, and the swing's share of the bare arm or of the idle item.
Dmat reference_pose(const HandPose& pose, double pitch, double yaw, bool arm) {
    // The square root makes q run fast early in the swing: sin(q) peaks at s = 0.25. At s = 1, q
    // is pi, so the swing terms fade out again. e is how far the hand is lowered, 0 at full
    // height.
    const double s = pose.swing, q = std::sqrt(s) * kPi, e = 1 - pose.hand_height;
    // Brings the yaw difference into -180 to 180. fmod keeps the sign of its input, hence the
    // added 360: yaw 5 with trail 350 gives -165, then 195, and ends as 15 rather than -345.
    double w = std::fmod(yaw - pose.trail_yaw + 180, 360);
    if (w < 0) w += 360;
    w -= 180;
    // Bobbing comes first in the product, so it moves the finished pose as a whole. The hand
    // trails the view by a tenth of the pitch and yaw differences.
    Dmat m = chain({dbob(pose.bob_phase, pose.bob_amount), drx((pitch - pose.trail_pitch) * 0.1), dry(w * 0.1)});
    // Squaring s delays this turn: it peaks near s = 0.71, well after sin(q), and is back to zero
    // at s = 1.
    const double turn = std::sin(s * s * kPi);
    if (arm)
        return dmul(m, chain({dt(0.64 - 0.3 * std::sin(q), -0.6 + 0.4 * std::sin(2 * q) - 0.6 * e, -0.72 - 0.4 * std::sin(s * kPi)),
                              dry(45), dry(70 * std::sin(q)), drz(-20 * turn), dt(-1, 3.6, 3.5), drz(120), drx(200),
                              dry(-135), dt(5.6, 0, 0)}));
    const Dmat raised = dt(0.56, -0.52 - 0.6 * e, -0.72);
    // 255 selects the idle pose, the one item pose here that uses the swing. Any other value falls
    // through to the eating steps below, so the bow and spear kinds need their own reference.
    if (pose.use_animation == 255)
        return dmul(m, chain({raised, dt(-0.4 * std::sin(q), 0.2 * std::sin(2 * q), -0.2 * std::sin(s * kPi)),
                              dry(45 - 20 * turn), drz(-20 * std::sin(q)), drx(-80 * std::sin(q)), dry(-45)}));
    // g is the share of use time left. The high power brings h close to 1 soon after the start: 30
    // of 32 left gives g = 0.9375 and h of about 0.82, and 12.5 of 32 left gives h of almost 1.
    const double g = pose.use_time_left / pose.use_duration, h = 1 - std::pow(g, 27);
    // The bounce multiplies in before the eating turns, so it shifts along y of the bobbed frame
    // and is not rotated by them. The absolute value keeps it upwards, at most 0.1.
    if (g < 0.8) m = dmul(m, dt(0, std::abs(std::cos(pose.use_time_left * 0.25 * kPi) * 0.1), 0));
    // Here raised stands last, unlike in the idle chain, so the item is moved to its resting place
    // first and the turns then swing it around the origin.
    return dmul(m, chain({dt(0.6 * h, -0.5 * h, 0), dry(90 * h), drx(10 * h), drz(30 * h), raised}));
}

TEST(HandPlacement, PosesMatchTheDoublePrecisionChain) {
    struct Case {
        const char* what;
        HandPose pose;
        float pitch, yaw;
        bool arm;
    };
    // Sets bobbing, swing, lowering and both trails at once, so a wrong order of steps shows up.
    // With trail yaw 350, the yaws 5 and -5 used below both cross the wrap, giving differences of
    // 15 and 5.
    HandPose walking;
    walking.bob_phase = -3.3f;
    walking.bob_amount = 0.08f;
    walking.swing = 0.35f;
    walking.hand_height = 0.6f;
    walking.trail_pitch = 10;
    walking.trail_yaw = 350;
    // 12.5 of 32 left is a share of about 0.39, below 0.8, so this pose bounces. The copy with 30
    // left stays above 0.8 and has h still on its way to 1.
    HandPose eating;
    eating.use_animation = 0;
    eating.use_duration = 32;
    eating.use_time_left = 12.5f;
    HandPose starting = eating;
    starting.use_time_left = 30;
    const Case cases[] = {
        {"idle arm", HandPose{}, 0, 0, true},
        {"walking arm mid-swing", walking, -20, 5, true},
        {"idle item", HandPose{}, 0, 0, false},
        {"walking item mid-swing (yaw wraps)", walking, 30, -5, false},
        {"eating, bouncing", eating, 0, 0, false},
        {"eating just begun, no bounce", starting, 0, 0, false},
    };
    for (const Case& c : cases)
        expect_close(hand_pose_matrix(c.pose, c.pitch, c.yaw, c.arm), reference_pose(c.pose, c.pitch, c.yaw, c.arm), c.what);
}

TEST(HandPlacement, ArmAtRestStartsAtItsFixedPointLoweredByTheEquip) {
    // Before its fixed turns the arm sits at (0.64, -0.6 - 0.6 e, -0.72): the rest of the
    // chain ends in T(5.6, 0, 0) after rotations, so undo those to find the first step.
    for (float height : {1.0f, 0.25f}) {
        HandPose pose;
        pose.hand_height = height;
        // The swing's two turns are left out of the tail because at zero swing they are the
        // identity.
        const Dmat tail = chain({dry(45), dt(-1, 3.6, 3.5), drz(120), drx(200), dry(-135), dt(5.6, 0, 0)});
        // At height 0.25 the y offset is -0.6 - 0.6 * 0.75 = -1.05, and at height 1 it is -0.6.
        const Dmat want = dmul(dt(0.64000005, -0.6 - 0.6 * (1 - height), -0.71999997), tail);
        expect_close(hand_pose_matrix(pose, 0, 0, true), want, "arm at rest");
    }
}

TEST(HandPlacement, EatingBouncesOnlyOnceAFifthIsEaten) {
    HandPose pose;
    pose.use_animation = 1;
    pose.use_duration = 100;
    // Same h (g^27 is all but 0 for both), so only the bounce can tell them apart.
    pose.use_time_left = 80;  // g = 0.8: no bounce
    // At 80 left the cosine is at its peak, cos(20 pi) = 1, so a bounce wrongly applied at the
    // edge would lift the item by 0.1, far beyond the tolerance.
    const Mat4 at_edge = hand_pose_matrix(pose, 0, 0, false);
    expect_close(at_edge, reference_pose(pose, 0, 0, false), "g 0.8");
    pose.use_time_left = 79;
    const Mat4 inside = hand_pose_matrix(pose, 0, 0, false);
    // cos(19.75 pi) is about 0.707, so the expected lift is about 0.071. The slack of 0.01 covers
    // the slight change in h, as 0.8^27 is about 0.0024 and 0.79^27 about 0.0017.
    const double bounce = std::abs(std::cos(79 * 0.25 * kPi) * 0.1);
    EXPECT_NEAR(inside[13] - at_edge[13], bounce, 0.01);
}

TEST(HandPlacement, BowAndSpearTrembleOnlyWhenDrawnLongEnough) {
    // Without the tremble the pose is the same chain with the tremble step left out.
    const auto untrembled = [](uint8_t kind, double u) {
        // m is how far the use has built up, capped at 1. For kind 2, 6 used gives (0.6 + 0.09) /
        // 3 = 0.23; for kind 3 it grows evenly, so 4 used gives 0.4.
        const double m = kind == 2 ? std::min((2 * (u / 20) + (u / 20) * (u / 20)) / 3, 1.0) : std::min(u / 10, 1.0);
        const Dmat aim = kind == 2 ? chain({dt(-0.2785682, 0.18344387, 0.15731531), drx(-13.935), dry(35.3), drz(-9.785)})
                                   : chain({dt(-0.5, 0.7, 0.1), drx(-55), dry(35.3), drz(-9.785)});
        const double push = kind == 2 ? 0.04 : 0.2;
        // The stretch and the push act along z inside the aimed frame, so they follow the aim. At
        // full draw the z scale is 1.2, and the push is 0.04 for kind 2 or 0.2 for kind 3.
        return chain({dt(0.56, -0.52, -0.72), aim, dt(0, 0, push * m), ds(1, 1, 1 + 0.2 * m), dry(-45)});
    };
    struct Case {
        uint8_t kind;
        float used;
        bool trembles;
    };
    // The still cases have m of about 0.096 and 0.1 and the trembling ones 0.23 and 0.4, so each
    // pair brackets the point where the tremble sets in.
    for (const Case c : {Case{2, 2.7f, false}, Case{2, 6, true}, Case{3, 1, false}, Case{3, 4, true}}) {
        HandPose pose;
        pose.use_animation = c.kind;
        pose.use_duration = 72000;
        // Floats near 72000 are 1/128 apart, so 2.7 used comes back as about 2.703. The bound for
        // the still cases has to absorb that shift.
        pose.use_time_left = 72000 - c.used;
        const Mat4 got = hand_pose_matrix(pose, 0, 0, false);
        const Dmat want = untrembled(c.kind, c.used);
        double largest = 0;
        // The tremble may show in any element, so the largest difference over the whole matrix is
        // what gets judged.
        for (size_t i = 0; i < 16; ++i) largest = std::max(largest, std::abs(got[i] - want[i]));
        if (c.trembles)
            EXPECT_GT(largest, 1e-5) << int(c.kind) << " used " << c.used;
        else
            EXPECT_LT(largest, 1e-4) << int(c.kind) << " used " << c.used;
    }
}

TEST(HandPlacement, BobbingAndDisplayTransformMatchTheChain) {
    const Mat4 none = view_bobbing_matrix(-7.3f, 0);
    // Indices 0, 5, 10 and 15 are the diagonal. The comparison is exact, though it accepts -0 as
    // 0.
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(none[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    expect_close(view_bobbing_matrix(-1.7f, 0.09f), dbob(-1.7, 0.09), "bobbing");

    DisplayTransform t;
    t.rotation = {30, 225, -10};
    t.translation = {0.1f, 0.2f, -0.05f};
    t.scale = {0.4f, 0.5f, 0.6f};
    // The loop also puts 2 in element 15, so the base is not a plain affine matrix. A product that
    // assumed a bottom row of 0, 0, 0, 1 would miss the expected result.
    Mat4 base{};
    for (size_t i = 0; i < 16; i += 5) base[i] = 2;
    base[12] = 1;
    const Dmat dbase = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2};
    // The half-unit shift is last in the chain and so acts first: it centres the unit cube on the
    // origin, and scaling and turning then happen about the item's middle.
    expect_close(display_transform_matrix(base, t),
                 dmul(dbase, chain({dt(0.1, 0.2, -0.05), drx(30), dry(225), drz(-10), ds(0.4, 0.5, 0.6), dt(-0.5, -0.5, -0.5)})),
                 "display transform");
}

TEST(HandPlacement, BadValuesGiveFiniteMatrices) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // 1e30 is finite itself, but its square overflows a float, so testing the inputs with isfinite
    // alone would not be enough to pass.
    for (uint8_t kind : {uint8_t(255), uint8_t(0), uint8_t(2), uint8_t(3), uint8_t(4), uint8_t(77)})
        for (float bad : {nan, inf, -inf, 1e30f}) {
            // The fields are filled by position, so adding or reordering members of HandPose
            // changes which of them receive the bad value.
            HandPose pose{bad, kind, 0, bad, bad, bad, bad, bad, bad};
            for (bool arm : {true, false}) {
                const Mat4 m = hand_pose_matrix(pose, bad, bad, arm);
                for (float v : m) ASSERT_TRUE(std::isfinite(v)) << int(kind) << " " << bad;
            }
        }
    // A swing past its end is a finished swing: the arm is back at rest.
    HandPose over;
    over.swing = 7;
    HandPose done;
    done.swing = 1;
    // Equality is exact, so the swing of 7 has to be limited to 1 before any sine or root is taken
    // from it.
    const Mat4 a = hand_pose_matrix(over, 0, 0, true), b = hand_pose_matrix(done, 0, 0, true);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(a[i], b[i]);
    // A height of 0 must act as 1 instead of dividing by zero. In the next check a 200 by 100 view
    // has aspect 2, which halves the x scale.
    EXPECT_EQ(hand_projection(300, 0)[0], hand_projection(300, 1)[0]);
    EXPECT_NEAR(hand_projection(200, 100)[0], 1.428148 / 2, 1e-6);
}

// Counts the side quads of a flat item from its mask (two flat faces come first).
size_t side_quads(const SpriteMask& mask) {
    const std::vector<SpriteMask> masks{mask};
    const std::vector<ItemLayer> layers{ItemLayer{0, {1, 1, 1}}};
    HeldItemModel model;
    model.kind = 0;
    model.layers = layers;
    std::vector<float> out;
    Mat4 identity{};
    for (size_t i = 0; i < 16; i += 5) identity[i] = 1;
    // The display transform does not matter here, because only the number of quads is counted, not
    // their places.
    item_model_mesh(out, masks, identity, model, {1, 1, 1});
    EXPECT_EQ(out.size() % (6 * kHandVertexFloats), 0u);
    // A quad is two triangles, six vertices. The subtraction is unsigned, so a mesh with no flat
    // faces would wrap to a huge count and fail the callers' expectations.
    return out.size() / (6 * kHandVertexFloats) - 2;
}

TEST(ItemPlate, SidesFollowTheSolidPixels) {
    SpriteMask empty{};
    EXPECT_EQ(side_quads(empty), 0u);
    SpriteMask one{};
    one[5 * 16 + 7] = true;
    EXPECT_EQ(side_quads(one), 4u);
    SpriteMask row{};  // a full row: each pixel has its top and bottom, the row two ends
    for (size_t j = 0; j < 16; ++j) row[3 * 16 + j] = true;
    EXPECT_EQ(side_quads(row), 16u * 2 + 2);
    SpriteMask full;
    full.fill(true);
    // Solid neighbours hide the sides between them, so only the outline remains: 16 pixels on each
    // of 4 edges.
    EXPECT_EQ(side_quads(full), 64u);
    // A texture with no mask gets its flat faces only; kinds 2 and -1 add nothing.
    HeldItemModel model;
    model.kind = 0;
    // Layer texture 9 is past the end of the empty mask list passed below, so the mesher must
    // check the index before using it.
    const std::vector<ItemLayer> layers{ItemLayer{9, {1, 1, 1}}};
    model.layers = layers;
    std::vector<float> out;
    item_model_mesh(out, {}, Mat4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, model, {1, 1, 1});
    EXPECT_EQ(out.size(), 12 * kHandVertexFloats);
    for (int32_t kind : {-1, 2}) {
        model.kind = kind;
        out.clear();
        item_model_mesh(out, {}, Mat4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, model, {1, 1, 1});
        EXPECT_TRUE(out.empty());
    }
}

TEST(ItemPlate, QuadsAreShadedByFacingAndTintedByLight) {
    std::vector<float> out;
    const Mat4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Facing +y: both lights fully, shade clamped to 1. Facing +z: one light.
    item_model_emit_quad(out, identity, {{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}}, {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
                         4, {0.5f, 1, 0.25f});
    // The facing comes from the corner order: (c1 - c0) x (c2 - c0) is +z here. Reversing the
    // corners would turn the normal around and pick the other light.
    item_model_emit_quad(out, identity, {{{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}, {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
                         4, {1, 1, 1});
    ASSERT_EQ(out.size(), 12 * kHandVertexFloats);
    // A vertex is laid out as position in 0 to 2, uv in 3 and 4, layer in 5, colour in 6 to 8 and
    // alpha in 9.
    EXPECT_FLOAT_EQ(out[5], 4);  // layer
    EXPECT_FLOAT_EQ(out[6], 0.5f);
    EXPECT_FLOAT_EQ(out[8], 0.25f);
    EXPECT_FLOAT_EQ(out[9], 1);
    // Skips the six vertices of the first quad to the red of the second quad's first vertex, about
    // 0.74 with a white tint.
    const float front = out[6 * kHandVertexFloats + 6];
    EXPECT_NEAR(front, 0.5659165 * 0.6 + 0.4, 1e-6);
    // Block quads take their pixel coordinates in sixteenths.
    const std::vector<ItemQuad> quads{ItemQuad{{{{0, 0}, {0, 16}, {8, 16}, {8, 0}}}, {{{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}, 2, {1, 0, 1}}};
    HeldItemModel block;
    block.kind = 1;
    block.quads = quads;
    out.clear();
    item_model_mesh(out, {}, identity, block, {0.5f, 0.5f, 0.5f});
    ASSERT_EQ(out.size(), 6 * kHandVertexFloats);
    // Vertices are emitted as corners 0, 1, 2, 0, 2, 3, so the vertex at index 2 is corner 2.
    EXPECT_FLOAT_EQ(out[2 * kHandVertexFloats + 3], 0.5f);  // corner 2's u: 8 / 16
    EXPECT_FLOAT_EQ(out[7], 0.0f);                          // green tinted away
}

TEST(ItemPlate, SpritesAreResampledToSixteenSquare) {
    PngImage image{std::vector<uint8_t>(32 * 48 * 4, 0), 32, 48};
    // Row 3 of the 16 x 16 version reads source row (3 * 48) >> 4 = 9; column 5 reads 10.
    uint8_t* px = &image.rgba[(9 * 32 + 10) * 4];
    // Alpha 26 must count as solid and the 25 set below must not, which pins the cutoff between
    // the two.
    px[0] = 200, px[3] = 26;
    image.rgba[(9 * 32 + 12) * 4 + 3] = 25;  // column 6 reads 12: below the solid alpha
    const SpriteLayer layer = sprite_layer_from_image(image);
    EXPECT_EQ(layer.rgba[(3 * 16 + 5) * 4], 200);
    EXPECT_TRUE(layer.mask[3 * 16 + 5]);
    EXPECT_FALSE(layer.mask[3 * 16 + 6]);
    int solid = 0;
    for (bool b : layer.mask) solid += b;
    // Exactly one solid pixel also shows that the source's other pixels were not picked up by a
    // neighbouring row or column.
    EXPECT_EQ(solid, 1);
    // Too few bytes for the stated size: a clear layer, nothing read.
    const SpriteLayer bad = sprite_layer_from_image(PngImage{std::vector<uint8_t>(16), 64, 64});
    for (bool b : bad.mask) EXPECT_FALSE(b);
}

// The item mesher as it was before it wrote into room made once per model: the faster
// path must give the same vertices, bit for bit.
namespace hand_geometry_test {

using Corners = std::array<std::array<float, 3>, 4>;
using Uvs = std::array<std::array<float, 2>, 4>;

// The result is compared byte by byte, so the order of the float operations here is part of the
// expectation. Tidying the arithmetic can change last bits and fail the comparison.
void reference_quad(std::vector<float>& vertices, const Mat4& matrix, const Corners& corners, const Uvs& uvs,
                    uint32_t texture, const std::array<float, 3>& colour) {
    std::array<std::array<float, 3>, 4> c;
    for (size_t k = 0; k < 4; ++k)
        for (size_t i = 0; i < 3; ++i) {
            const std::array<float, 3>& p = corners[k];
            float sum = matrix[4 + i] * p[1] + matrix[i] * p[0];
            // Adds z after x and y, and the translation last. Float addition is not associative,
            // so another grouping may round differently.
            sum = sum + matrix[8 + i] * p[2];
            c[k][i] = sum + matrix[12 + i];
        }
    const std::array<float, 3> a{c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
    const std::array<float, 3> b{c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
    std::array<float, 3> n{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    // The floor prevents 0 / 0 for a quad without area: its normal stays zero, both lights give
    // nothing and the shade is 0.4.
    const float length = std::max(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1e-9f);
    for (float& v : n) v /= length;
    // Each light is clamped on its own, so a light behind the face adds nothing instead of
    // cancelling the other.
    const float lit = std::max(0.0f, -0.16169041f * n[0] + 0.8084521f * n[1] + 0.5659165f * n[2]) +
                      std::max(0.0f, 0.16169041f * n[0] + 0.8084521f * n[1] - 0.5659165f * n[2]);
    const float shade = std::min(lit * 0.6f + 0.4f, 1.0f);
    for (size_t k : {0, 1, 2, 0, 2, 3}) {
        const float vertex[kHandVertexFloats] = {c[k][0], c[k][1], c[k][2], uvs[k][0], uvs[k][1], float(texture),
                                                 colour[0] * shade, colour[1] * shade, colour[2] * shade, 1.0f};
        vertices.insert(vertices.end(), vertex, vertex + kHandVertexFloats);
    }
}

void reference_plate(std::vector<float>& vertices, const Mat4& m, uint32_t texture, const std::array<float, 3>& colour,
                     const SpriteMask* mask) {
    // The two faces lie 1/16 apart, one pixel's width, centred on z = 0.5.
    constexpr float f = 0.53125f, k = 0.46875f;
    reference_quad(vertices, m, {{{0, 1, f}, {0, 0, f}, {1, 0, f}, {1, 1, f}}}, {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}, texture, colour);
    reference_quad(vertices, m, {{{1, 1, k}, {1, 0, k}, {0, 0, k}, {0, 1, k}}}, {{{1, 0}, {1, 1}, {0, 1}, {0, 0}}}, texture, colour);
    if (!mask) return;
    // Positions outside the sprite count as empty, so border pixels get their sides. Without the
    // column check, column -1 would read the last pixel of the row above.
    const auto solid = [mask](int row, int column) {
        return row >= 0 && row < 16 && column >= 0 && column < 16 && (*mask)[size_t(row * 16 + column)];
    };
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            if (!solid(i, j)) continue;
            const float x0 = float(j) / 16, x1 = float(j + 1) / 16;
            // Row 0 is the top of the sprite, so y runs downwards: row 5 spans 0.6875 to 0.625.
            const float yt = 1 - float(i) / 16, yb = 1 - float(i + 1) / 16;
            const Uvs uv{{{x0, float(i) / 16}, {x0, float(i + 1) / 16}, {x1, float(i + 1) / 16}, {x1, float(i) / 16}}};
            // Sides are emitted left, right, top, bottom for each pixel, row by row. That order is
            // compared too, so it must match the mesher's.
            if (!solid(i, j - 1)) reference_quad(vertices, m, {{{x0, yt, k}, {x0, yb, k}, {x0, yb, f}, {x0, yt, f}}}, uv, texture, colour);
            if (!solid(i, j + 1)) reference_quad(vertices, m, {{{x1, yt, f}, {x1, yb, f}, {x1, yb, k}, {x1, yt, k}}}, uv, texture, colour);
            if (!solid(i - 1, j)) reference_quad(vertices, m, {{{x0, yt, k}, {x0, yt, f}, {x1, yt, f}, {x1, yt, k}}}, uv, texture, colour);
            if (!solid(i + 1, j)) reference_quad(vertices, m, {{{x0, yb, f}, {x0, yb, k}, {x1, yb, k}, {x1, yb, f}}}, uv, texture, colour);
        }
}

void reference_mesh(std::vector<float>& vertices, std::span<const SpriteMask> masks, const Mat4& matrix,
                    const HeldItemModel& model, const std::array<float, 3>& light) {
    if (model.kind != 0 && model.kind != 1) return;
    const Mat4 m = display_transform_matrix(matrix, model.transform);
    const auto lit = [&light](const ItemTint& tint) {
        return std::array<float, 3>{tint[0] * light[0], tint[1] * light[1], tint[2] * light[2]};
    };
    if (model.kind == 1) {
        for (const ItemQuad& quad : model.quads) {
            Uvs uvs;
            for (size_t k = 0; k < 4; ++k) uvs[k] = {quad.uvs[k][0] / 16.0f, quad.uvs[k][1] / 16.0f};
            reference_quad(vertices, m, quad.positions, uvs, quad.texture, lit(quad.tint));
        }
        return;
    }
    // Layers are appended in list order. A texture index beyond the masks passes a null mask,
    // which makes reference_plate stop after the two flat faces.
    for (const ItemLayer& layer : model.layers)
        reference_plate(vertices, m, layer.texture, lit(layer.tint), layer.texture < masks.size() ? &masks[layer.texture] : nullptr);
}

// A xorshift generator: the same seed gives the same sequence on each run, so a failure can be
// repeated. The state must not start at zero, since it would then stay zero.
struct Scramble {
    uint64_t state;
    float next() {  // -1..1
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The shift leaves 24 bits, which a float holds exactly. Dividing by 2^23 gives 0 up to
        // just under 2, so the result includes -1 but never reaches 1.
        return float(state >> 40) / 8388608.0f - 1.0f;
    }
};

}  // namespace hand_geometry_test

TEST(ItemPlate, MeshesTheSameVerticesAsBefore) {
    using namespace hand_geometry_test;
    Scramble random{0x5EED1234ABCDull};
    std::vector<SpriteMask> masks(3);
    for (size_t i = 0; i < 256; ++i) masks[0][i] = random.next() > 0.1f;
    masks[1].fill(true);
    for (size_t i = 0; i < 16; ++i) masks[2][i * 16 + i] = masks[2][i * 16 + 15 - i] = true;  // a thin cross
    std::vector<ItemQuad> quads(9);
    for (ItemQuad& q : quads) {
        // Braced lists evaluate left to right, so the draws land in the same fields with any
        // compiler. These uvs fall in 0 to 16, the pixel units block quads use.
        for (auto& uv : q.uvs) uv = {8 + 8 * random.next(), 8 + 8 * random.next()};
        for (auto& p : q.positions) p = {random.next(), random.next(), random.next()};
        q.texture = uint32_t(4 + 3 * random.next());
        q.tint = {0.5f + 0.5f * random.next(), 1, 0.25f};
    }
    quads[8].positions = {};  // a degenerate quad keeps its finite shade
    // The layers name the masks out of order, and texture 7 has no mask among the three, so that
    // path is compared as well.
    const std::vector<ItemLayer> layers{ItemLayer{0, {1, 0.5f, 1}}, ItemLayer{2, {1, 1, 1}}, ItemLayer{1, {0.3f, 1, 1}},
                                        ItemLayer{7, {1, 1, 1}}};
    std::vector<Mat4> matrices{hand_pose_matrix(HandPose{}, 10, 20, false), view_bobbing_matrix(0.3f, 0.7f)};
    for (int i = 0; i < 4; ++i) {
        Mat4 m{};
        // Random values also fill the bottom row, so the comparison covers matrices that are not
        // rigid poses.
        for (float& v : m) v = 3 * random.next();
        matrices.push_back(m);
    }
    for (int32_t kind : {0, 1}) {
        HeldItemModel model;
        model.kind = kind;
        // Layers and quads are both set for both kinds, so a mesher that read the wrong list for
        // its kind would be caught.
        model.layers = layers;
        model.quads = quads;
        model.transform.rotation = {30, -45, 10};
        model.transform.scale = {0.5f, 0.75f, 1.25f};
        for (const Mat4& m : matrices) {
            std::vector<float> want{1, 2}, got{1, 2};  // appended after what is there
            reference_mesh(want, masks, m, model, {0.9f, 0.8f, 0.7f});
            item_model_mesh(got, masks, m, model, {0.9f, 0.8f, 0.7f});
            // Must stop the test on a mismatch, because memcmp below reads want.size() floats from
            // both buffers.
            ASSERT_EQ(got.size(), want.size());
            EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(float)), 0) << "kind " << kind;
        }
    }
}

}  // namespace
