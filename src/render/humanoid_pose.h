// The limb animation players and the humanoid mobs share (look, walk, attack swing,
// crouch, idle bob) and what each humanoid kind adds: raised arms for zombies and
// attacking illagers, the aimed bow, swinging piglin ears and the enderman's poses.
#pragma once

#include <string_view>

#include "render/pose_map.h"
#include "world/entity_store.h"

// Head look, walk swing, attack swing, crouch and idle bob of players and humanoids.
void humanoid_limb_pose(PoseMap& map, const MobPoseInput& input);
// Both arms held out ahead at the base angle, lifted further through an attack.
void raised_arms_pose(PoseMap& map, float age_ticks, float attack_progress, float base_angle);
// Crossed arms at rest; the two separate arms, raised, when the illager attacks.
void illager_arms_pose(PoseMap& map, const MobPoseInput& input, const Entity& entity);
// The synced mob flags say it is attacking; an absent or odd value says not.
bool mob_is_aggressive(const Entity& entity);
// The rules of one humanoid kind after the shared animation; false for other kinds.
bool humanoid_kind_pose(std::string_view type_name, PoseMap& map, const MobPoseInput& input, const Entity& entity);
