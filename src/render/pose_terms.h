// Terms shared by the pose rules: the walk-cycle phase, the head look and the swing of
// four legs, in the model's radians.
#pragma once

#include <cmath>

#include "render/pose_map.h"

inline constexpr float kPosePi = 3.1415927f;
inline constexpr float kPoseDegreesToRadians = 0.017453292f;

// The phase of the walk cycle the legs and arms swing with.
inline float pose_walk_phase(const MobPoseInput& input) { return input.limb_swing * 0.6662f; }

// The head (or the named part) turned to where the mob looks; its roll is left alone.
inline void pose_head_look(PoseMap& map, const MobPoseInput& input, std::string_view part = "head") {
    PartState& head = pose_map_part(map, part);
    head.rotation[0] = input.head_pitch * kPoseDegreesToRadians;
    head.rotation[1] = input.head_yaw * kPoseDegreesToRadians;
}

// Diagonal legs move together: right hind with left front.
inline void pose_four_leg_swing(PoseMap& map, const MobPoseInput& input) {
    const float a = pose_walk_phase(input), amount = input.limb_swing_amount;
    pose_map_part(map, "right_hind_leg").rotation[0] = std::cos(a) * 1.4f * amount;
    pose_map_part(map, "left_hind_leg").rotation[0] = std::cos(a + kPosePi) * 1.4f * amount;
    pose_map_part(map, "right_front_leg").rotation[0] = std::cos(a + kPosePi) * 1.4f * amount;
    pose_map_part(map, "left_front_leg").rotation[0] = std::cos(a) * 1.4f * amount;
}

// Two legs in opposite step, scaled by how far the kind strides.
inline void pose_two_leg_swing(PoseMap& map, const MobPoseInput& input, float stride = 1.0f) {
    const float a = pose_walk_phase(input), amount = input.limb_swing_amount;
    pose_map_part(map, "right_leg").rotation[0] = std::cos(a) * 1.4f * amount * stride;
    pose_map_part(map, "left_leg").rotation[0] = std::cos(a + kPosePi) * 1.4f * amount * stride;
}
