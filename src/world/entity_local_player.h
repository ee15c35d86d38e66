// The local player's own record in the entity store, kept in step with the locally
// simulated player every frame so that the entity renderer draws it like any other
// player: position, view angles, equipment and arm swing, and from those the body
// rotation and the walk animation.
#pragma once

#include <array>

#include "world/entity_store.h"

// Pose values of synced data index 6 for the local player's standing, crouching and
// swimming poses.
inline constexpr uint8_t kEntityPoseIndex = 6;
int32_t entity_pose_for_player_pose(int player_pose);

// Does nothing (and drops the stacks) when the local player's id is unknown or has no
// record. `position` is this frame's interpolated position; yaw and pitch the camera's.
void entity_store_sync_local_player(EntityStore& store, const Vec3d& position, float yaw, float pitch,
                                    std::array<ItemStack, kEntityEquipmentSlots> equipment,
                                    bool swinging, float swing_progress, float dt);
