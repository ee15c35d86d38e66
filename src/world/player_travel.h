// The acceleration and movement half of the local player's tick: input to velocity in
// water, lava, or on land and in the air, and the move through the block boxes with
// the stuck factor, the sneak edge guard, step-up, bouncing and the block speed.
#pragma once

#include "world/block_physics.h"
#include "world/float_cast.h"
#include "world/player_tick.h"

// Half the player's width, as the float the game keeps it in.
inline constexpr double kPlayerHalfWidth = double(0.3f);

// The block cell a coordinate lies in.
inline int32_t player_cell(double v) { return floor_to_i32_saturating(v); }

void player_travel(PlayerState& player, const CollisionContext& context, double in_x, double in_y, double in_z);
void move_relative(PlayerState& player, float speed, double in_x, double in_y, double in_z);
void player_move(PlayerState& player, const CollisionContext& context, Motion3 motion);
bool player_can_fall(const PlayerState& player, const CollisionContext& context, double dx, double dz,
                     double distance);
std::optional<BlockPosition> find_supporting_block(const PlayerState& player, const CollisionContext& context,
                                                   const Aabb& query);

// The block whose bounce counts (slime, beds) and the one whose friction, speed and
// jump factors count.
BlockPosition player_standing_block(const PlayerState& player, const CollisionContext& context);
BlockPosition player_movement_block(const PlayerState& player);
