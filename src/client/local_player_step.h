// The local player's own per-tick animation around the physics: sitting on a vehicle,
// the walked distance with its step sounds, and the crumbs of eating.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "net/item_types.h"

struct ProcessState;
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
void walk_step(ProcessState& process, const WorldState& world, uint8_t game_mode, double before_x, double before_z);

// The crumbs of the held food at the mouth: 16 on the last tick of eating, else 5.
// `draw` gives uniform numbers in 0..1.
void eating_crumbs(WorldState& world, const ProcessState& process, const ItemStack& held, int32_t remaining,
                   const std::function<float()>& draw);
