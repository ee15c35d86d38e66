// The first-person hand and the view bobbing between two ticks, and the hand's sway
// that the tick moves on.
#include "client/hand_motion.h"
#include "client/game_contexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/game_fixture.h"
#include "render/mat4_ops.h"

namespace {
namespace hand_motion_test {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(HandMotion, TheSwingRunsOnPastARestartAndFramesStayWithinTheTick) {
    const struct {
        float previous, current, p, shown;
    } cases[] = {
        {0, 1.0f / 6, 0.5f, 1.0f / 12},
        {2.0f / 6, 3.0f / 6, 0.25f, 2.0f / 6 + 0.25f / 6},
        {5.0f / 6, 0, 0.5f, 11.0f / 12},  // the swing ended: it completes instead of sweeping back
        {4.0f / 6, 0, 1.0f, 1.0f},
        {0, 0, 0.7f, 0},
        {0, 1.0f / 6, kNaN, 0},           // a fraction that is not a number: the tick's start
        {0, 1.0f / 6, 3.0f, 1.0f / 6},    // never past the tick
        {0, 1.0f / 6, -1.0f, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(attack_animation_at(c.previous, c.current, c.p), c.shown, 1e-6f)
            << c.previous << " " << c.current << " " << c.p;
}

TEST(HandMotion, ThePoseTakesEachValueBetweenItsTicks) {
    HandState hand;
    hand.use_kind = ItemUseKind::Drink;
    hand.use_duration = 32;
    hand.use_remaining = 10;
    hand.previous_equip_height = 0.2f;
    hand.equip_height = 0.6f;
    hand.previous_attack_animation = 5.0f / 6;
    hand.attack_animation = 0;
    WalkAnimation walk;
    walk.previous_walk_distance = 2.0f;
    walk.walk_distance = 2.4f;
    walk.previous_bob = 0.1f;
    walk.bob = 0.06f;
    walk.previous_sway_pitch = 10, walk.sway_pitch = 20;
    walk.previous_sway_yaw = 350, walk.sway_yaw = 370;

    const HandPose pose = hand_pose_at(hand, walk, 0.25f, true);
    EXPECT_EQ(pose.use_animation, 1);
    EXPECT_EQ(pose.use_duration, 32);
    EXPECT_FLOAT_EQ(pose.use_time_left, 10.75f);  // remaining less the fraction, plus one
    EXPECT_FLOAT_EQ(pose.swing, 5.0f / 6 + 0.25f / 6);
    EXPECT_FLOAT_EQ(pose.hand_height, 0.3f);
    EXPECT_FLOAT_EQ(pose.trail_pitch, 12.5f);
    EXPECT_FLOAT_EQ(pose.trail_yaw, 355.0f);
    EXPECT_FLOAT_EQ(pose.bob_phase, -2.5f);  // negated, and moving on by the last tick's step
    EXPECT_FLOAT_EQ(pose.bob_amount, 0.09f);

    // Without the option the hand does not bob; no running use shows none.
    hand.use_kind = ItemUseKind::None;
    const HandPose still = hand_pose_at(hand, walk, 0.25f, false);
    EXPECT_EQ(still.bob_amount, 0.0f);
    EXPECT_EQ(still.use_animation, kHandNotUsing);
    EXPECT_EQ(still.use_time_left, 0.0f);
    EXPECT_EQ(still.use_duration, 0);
}

TEST(HandMotion, TheCameraBobsOnlyInAWorldWithTheOptionOn) {
    const ViewBobbing walking{-3.3f, 0.1f};
    const Mat4 identity = mat4_identity();
    EXPECT_EQ(view_base_matrix(false, true, walking), identity);
    EXPECT_EQ(view_base_matrix(true, false, walking), identity);
    EXPECT_NE(view_base_matrix(true, true, walking), identity);
    // Standing still the bob has died away: nothing moves whatever the walked distance.
    const Mat4 still = view_base_matrix(true, true, ViewBobbing{-7.7f, 0});
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(still[i], identity[i], 1e-6f) << i;
}

TEST(HandMotion, TheSwayTrailsTheViewByHalfTheGapTheShortWayRound) {
    const struct {
        float sway_pitch, sway_yaw, pitch, yaw, next_pitch, next_yaw;
    } cases[] = {
        {0, 0, 30, 90, 15, 45},
        {0, 350, 0, 10, 0, 360},      // across north: +10, not -170
        {0, 10, 0, 350, 0, 0},
        {0, 720, 0, 0, 0, 720},       // whole turns are no gap
        {-90, 0, 90, 180, 0, -90},    // half a turn: the turn goes the negative way
    };
    for (const auto& c : cases) {
        WalkAnimation walk;
        walk.sway_pitch = c.sway_pitch, walk.sway_yaw = c.sway_yaw;
        hand_sway_step(walk, c.pitch, c.yaw, true);
        EXPECT_FLOAT_EQ(walk.previous_sway_pitch, c.sway_pitch);
        EXPECT_FLOAT_EQ(walk.previous_sway_yaw, c.sway_yaw);
        EXPECT_NEAR(walk.sway_pitch, c.next_pitch, 1e-4f) << c.sway_yaw << " -> " << c.yaw;
        EXPECT_NEAR(walk.sway_yaw, c.next_yaw, 1e-4f) << c.sway_yaw << " -> " << c.yaw;
    }

    // Before the hand is set up the sway starts at the view; a view that is not a
    // number leaves it where it was.
    WalkAnimation walk;
    hand_sway_step(walk, 40, 200, false);
    EXPECT_EQ(walk.sway_pitch, 40.0f);
    EXPECT_EQ(walk.sway_yaw, 200.0f);
    hand_sway_step(walk, kNaN, 10, true);
    hand_sway_step(walk, 0, std::numeric_limits<float>::infinity(), true);
    EXPECT_EQ(walk.sway_pitch, 40.0f);
    EXPECT_EQ(walk.sway_yaw, 200.0f);
    EXPECT_EQ(walk.previous_sway_yaw, 200.0f);
}

TEST(HandMotion, EachWalkingTickMovesTheSwayOn) {
    GameFixture f;
    f.game.hand.initialised = true;
    f.game.walk.sway_yaw = 0;
    f.game.yaw = 80;
    f.game.pitch = -20;
    f.game.player.x = 1.0;
    walk_step(walk_context_of(f.game), 0.0, 0.0);
    EXPECT_FLOAT_EQ(f.game.walk.sway_yaw, 40.0f);
    EXPECT_FLOAT_EQ(f.game.walk.sway_pitch, -10.0f);
    walk_step(walk_context_of(f.game), 1.0, 0.0);
    EXPECT_FLOAT_EQ(f.game.walk.previous_sway_yaw, 40.0f);
    EXPECT_FLOAT_EQ(f.game.walk.sway_yaw, 60.0f);
}

}  // namespace hand_motion_test
}  // namespace
