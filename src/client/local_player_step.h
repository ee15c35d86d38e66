// The local player's own per-tick animation around the physics: sitting on a vehicle,
// the walked distance with its step sounds, and the crumbs of eating.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "client/block_effects.h"

struct PlayerState;
struct WorldState;

struct WalkAnimation {
    float walk_distance = 0, previous_walk_distance = 0;
    float bob = 0, previous_bob = 0;
    // The camera angles the first-person hand trails behind, degrees.
    float sway_pitch = 0, sway_yaw = 0, previous_sway_pitch = 0, previous_sway_yaw = 0;
    float moved_distance = 0;
    float next_step_distance = 0;  // the moved distance past which the next step sounds
};

// How high above a vehicle's position its rider sits, by the vehicle's type.
double vehicle_seat_height(std::string_view type_name, float vehicle_height);

// Places the player on its vehicle when the local entity rides one the store knows;
// false (nothing changed) otherwise.
bool riding_step(WorldState& world);

// After a physics step from (x, z) before it: the walked distance, the bob and the
// hand's trailing angles move on, and a step on solid ground sounds once per block walked
// (not in spectator mode, game mode 3).
struct WalkContext {
    WalkAnimation& walk;
    const PlayerState& player;  // after the physics step
    float yaw = 0, pitch = 0;   // the angles the hand trails behind
    bool hand_initialised = false;
    uint8_t game_mode = 0;
    BlockEffects blocks;  // the blocks walked on and where their step sounds go
};
void walk_step(const WalkContext& context, double before_x, double before_z);

// The crumbs of the held food (`item_id`) at the mouth of the player looking along
// the angles: 16 on the last tick of eating, else 5. `draw` gives uniform numbers in 0..1.
void eating_crumbs(const BlockEffects& effects, const PlayerState& player, float yaw, float pitch, int32_t item_id,
                   int32_t remaining, const std::function<float()>& draw);
