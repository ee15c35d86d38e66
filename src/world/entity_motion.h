// The client's own motion of dropped items, experience orbs, arrows, thrown items,
// falling blocks and primed TNT between server updates: once per 20 Hz tick, after
// the local player's step, each such entity gets a target one tick ahead, which the
// store's per-frame step slides it to. The server stays in charge: its next move
// places the entity again from where the server had it.
#pragma once

#include <optional>
#include <vector>

#include "world/entity_blocks.h"
#include "world/entity_store.h"

// The local player as experience orbs see it; none while it is a spectator.
struct EntityAttractor {
    Vec3d feet;
    double eye_height = 1.62;  // of the current pose
};

// The client moves no entity whose position or speed lies beyond these: such a value
// can only come from a broken or hostile server, and following it would walk an
// unbounded number of block cells.
inline constexpr double kEntityMotionMaxCoordinate = 3.2e7;
inline constexpr double kEntityMotionMaxSpeed = 10.0;  // blocks per tick, each axis

void entity_tick_motion(EntityStore& store, const EntityBlocks& blocks,
                        const std::optional<EntityAttractor>& attractor);

// How deep the box reaches into the given fluid: the highest fluid surface of the
// cells it touches minus its bottom, 0 when it touches none.
double entity_fluid_height(const EntityBlocks& blocks, const EntityBox& box, EntityFluid fluid);

// The part of `motion` the box can make before it meets a block.
Vec3d entity_move_with_collision(const EntityBlocks& blocks, const EntityBox& box, const Vec3d& motion,
                                 std::vector<EntityBox>& scratch);

// Clips a motion of the moving box against the boxes, Y first, then the larger of
// X and Z last.
Vec3d entity_clip_motion(const Vec3d& motion, const EntityBox& moving, const std::vector<EntityBox>& boxes);
