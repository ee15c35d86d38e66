#include "render/pose_map.h"

#include <cmath>

namespace {

constexpr float kPosePi = 3.1415927f;
constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

void pose_map_fill(const ModelPart& part, PoseMap& map) {
    PartState state;
    state.rotation = part.rotation;
    state.pivot = state.base_pivot = part.pivot;
    map.parts.insert_or_assign(part.name, state);
    for (const ModelPart& child : part.children) pose_map_fill(child, map);
}

PartState& pose_map_part(PoseMap& map, std::string_view name) {
    const auto found = map.parts.find(name);
    return found == map.parts.end() ? map.spare : found->second;
}

bool pose_map_has(const PoseMap& map, std::string_view name) { return map.parts.find(name) != map.parts.end(); }

PoseCallback pose_map_lookup(const PoseMap& map) {
    return [&map](std::string_view name) -> std::optional<PartPose> {
        const auto found = map.parts.find(name);
        if (found == map.parts.end()) return std::nullopt;
        const PartState& state = found->second;
        PartPose pose;
        pose.rotation = state.rotation;
        for (size_t i = 0; i < 3; ++i) pose.offset[i] = state.pivot[i] - state.base_pivot[i];
        pose.visible = state.visible;
        return pose;
    };
}

void humanoid_limb_pose(PoseMap& map, const MobPoseInput& input) {
    const float a = input.limb_swing * 0.6662f, amount = input.limb_swing_amount, t = input.attack_progress;
    PartState& head = pose_map_part(map, "head");
    head.rotation[0] = input.head_pitch * kDegreesToRadians;
    head.rotation[1] = input.head_yaw * kDegreesToRadians;
    const bool has_head = pose_map_has(map, "head");
    const float head_pitch = has_head ? pose_map_part(map, "head").rotation[0] : 0.0f;
    PartState& right_arm = pose_map_part(map, "right_arm");
    right_arm.rotation[0] = std::cos(a + kPosePi) * 2.0f * amount * 0.5f;
    right_arm.rotation[2] = 0;
    PartState& left_arm = pose_map_part(map, "left_arm");
    left_arm.rotation[0] = std::cos(a) * 2.0f * amount * 0.5f;
    left_arm.rotation[2] = 0;
    PartState& right_leg = pose_map_part(map, "right_leg");
    right_leg.rotation = {std::cos(a) * 1.4f * amount, 0.005f, 0.005f};
    PartState& left_leg = pose_map_part(map, "left_leg");
    left_leg.rotation = {std::cos(a + kPosePi) * 1.4f * amount, -0.005f, -0.005f};
    PartState& body = pose_map_part(map, "body");
    if (t > 0) {
        const float b = std::sin(std::sqrt(t) * kPosePi * 2.0f) * 0.2f;
        body.rotation[1] = b;
        pose_map_part(map, "right_arm").pivot[2] = std::sin(b) * 5.0f;
        pose_map_part(map, "right_arm").pivot[0] = -std::cos(b) * 5.0f;
        pose_map_part(map, "right_arm").rotation[1] += b;
        pose_map_part(map, "left_arm").pivot[2] = -std::sin(b) * 5.0f;
        pose_map_part(map, "left_arm").pivot[0] = std::cos(b) * 5.0f;
        pose_map_part(map, "left_arm").rotation[0] += b;
        pose_map_part(map, "left_arm").rotation[1] += b;
        const float rest = 1.0f - t;
        const float e = std::sin((1.0f - rest * rest * rest * rest) * kPosePi);
        const float s = std::sin(t * kPosePi);
        const float h = ((has_head ? head_pitch : 0.0f) - 0.7f) * s * -0.75f;
        PartState& swing = pose_map_part(map, "right_arm");
        swing.rotation[0] -= e * 1.2f + h;
        swing.rotation[1] += 2.0f * b;
        swing.rotation[2] -= 0.4f * s;
    }
    if (input.crouching) {
        pose_map_part(map, "body").rotation[0] = 0.5f;
        pose_map_part(map, "right_arm").rotation[0] += 0.4f;
        pose_map_part(map, "left_arm").rotation[0] += 0.4f;
        pose_map_part(map, "right_leg").pivot[2] += 4.0f;
        pose_map_part(map, "left_leg").pivot[2] += 4.0f;
        pose_map_part(map, "head").pivot[1] += 4.2f;
        pose_map_part(map, "body").pivot[1] += 3.2f;
        pose_map_part(map, "left_arm").pivot[1] += 3.2f;
        pose_map_part(map, "right_arm").pivot[1] += 3.2f;
    }
    const float c = std::cos(input.age_ticks * 0.09f) * 0.05f + 0.05f;
    const float d = std::sin(input.age_ticks * 0.067f) * 0.05f;
    pose_map_part(map, "right_arm").rotation[2] += c;
    pose_map_part(map, "right_arm").rotation[0] += d;
    pose_map_part(map, "left_arm").rotation[2] -= c;
    pose_map_part(map, "left_arm").rotation[0] -= d;
}

void mob_pose(std::string_view type_name, PoseMap& map, const MobPoseInput& input, const Entity&) {
    if (type_name == "player") humanoid_limb_pose(map, input);
}
