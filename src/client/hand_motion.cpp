#include "client/hand_motion.h"

#include <algorithm>
#include <cmath>

#include "render/mat4_ops.h"

namespace {

// A frame's fraction of the tick: never outside the tick, and not a number counts as
// its start, so no frame can throw the hand out of its range.
float tick_fraction(float partial_tick) { return std::isfinite(partial_tick) ? std::clamp(partial_tick, 0.0f, 1.0f) : 0.0f; }

}  // namespace

float attack_animation_at(float previous, float current, float partial_tick) {
    float d = current - previous;
    if (d < 0) d += 1.0f;
    return previous + tick_fraction(partial_tick) * d;
}

float tick_value_at(float previous, float current, float partial_tick) {
    return previous + tick_fraction(partial_tick) * (current - previous);
}

ViewBobbing view_bobbing_at(const WalkAnimation& walk, float partial_tick) {
    const float p = tick_fraction(partial_tick);
    return ViewBobbing{-(walk.walk_distance + p * (walk.walk_distance - walk.previous_walk_distance)),
                       tick_value_at(walk.previous_bob, walk.bob, p)};
}

HandPose hand_pose_at(const HandState& hand, const WalkAnimation& walk, float partial_tick, bool bobbing_option) {
    const float p = tick_fraction(partial_tick);
    HandPose pose;
    if (hand.use_kind != ItemUseKind::None) {
        pose.use_animation = static_cast<uint8_t>(hand.use_kind);
        pose.use_duration = hand.use_duration;
        pose.use_time_left = static_cast<float>(hand.use_remaining) - p + 1.0f;
    }
    pose.swing = attack_animation_at(hand.previous_attack_animation, hand.attack_animation, p);
    pose.hand_height = tick_value_at(hand.previous_equip_height, hand.equip_height, p);
    pose.trail_pitch = tick_value_at(walk.previous_sway_pitch, walk.sway_pitch, p);
    pose.trail_yaw = tick_value_at(walk.previous_sway_yaw, walk.sway_yaw, p);
    const ViewBobbing bobbing = view_bobbing_at(walk, p);
    pose.bob_phase = bobbing.walk;
    pose.bob_amount = bobbing_option ? bobbing.bob : 0.0f;
    return pose;
}

Mat4 view_base_matrix(bool in_world, bool bobbing_option, const ViewBobbing& bobbing) {
    if (!in_world || !bobbing_option) return mat4_identity();
    const Mat4 m = view_bobbing_matrix(bobbing.walk, bobbing.bob);
    // A walk without end (an infinite distance) must not turn the whole view to NaN.
    for (float v : m)
        if (!std::isfinite(v)) return mat4_identity();
    return m;
}

void hand_sway_step(WalkAnimation& walk, float pitch, float yaw, bool hand_initialised) {
    walk.previous_sway_pitch = walk.sway_pitch;
    walk.previous_sway_yaw = walk.sway_yaw;
    if (!std::isfinite(pitch) || !std::isfinite(yaw)) return;
    if (!hand_initialised) {
        // The frame between the two ticks starts at the view too, not swinging in from 0.
        walk.sway_pitch = walk.previous_sway_pitch = pitch;
        walk.sway_yaw = walk.previous_sway_yaw = yaw;
        return;
    }
    walk.sway_pitch += (pitch - walk.sway_pitch) * 0.5f;
    float w = std::fmod(yaw - walk.sway_yaw + 180.0f, 360.0f);
    if (w < 0) w += 360.0f;
    walk.sway_yaw += (w - 180.0f) * 0.5f;
}
