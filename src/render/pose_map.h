// The pose of one drawn entity: every named part of its model with the rotation,
// pivot and visibility the pose rules gave it, answered per name to the model
// renderer. Writes to a name the model lacks land in a spare state and change nothing.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "render/model_render.h"
#include "world/entity_store.h"

struct PartState {
    Vec3 rotation{};
    Vec3 pivot{};
    Vec3 base_pivot{};  // as modelled
    bool visible = true;
};

struct PoseMap {
    std::unordered_map<std::string, PartState, ModelNameHash, std::equal_to<>> parts;
    PartState spare;
};

// Every part of the subtree, as modelled; of parts with equal names the last visited wins.
void pose_map_fill(const ModelPart& part, PoseMap& map);
PartState& pose_map_part(PoseMap& map, std::string_view name);
bool pose_map_has(const PoseMap& map, std::string_view name);
// The model renderer's callback over the map.
PoseCallback pose_map_lookup(const PoseMap& map);

struct MobPoseInput {
    float limb_swing = 0;
    float limb_swing_amount = 0;
    float age_ticks = 0;
    float head_yaw = 0;    // degrees, relative to the body
    float head_pitch = 0;  // degrees
    float attack_progress = 0;
    bool baby = false;
    bool crouching = false;
};

// The pose rules of an entity kind: heads look, legs walk, tails, fins, wings and
// tentacles move with age, humanoids swing their arms; kinds without rules only look.
void mob_pose(std::string_view type_name, PoseMap& map, const MobPoseInput& input, const Entity& entity);
