// The local player's own movement, once per 20 Hz tick: fluid contact, pose, sprint
// and swim modes, jumping, then travel and collision (player_travel.h) and the block
// effects after the move. The game loop writes what the server says into the state.
#pragma once

#include <cstdint>
#include <optional>

#include "net/play_types.h"
#include "world/block_physics.h"

struct PlayerState {
    bool stuck = false;
    std::array<double, 3> stuck_multiplier{0, 0, 0};
    std::optional<BlockPosition> supporting_block;
    double x = 0, y = 0, z = 0;  // feet
    double prev_x = 0, prev_y = 0, prev_z = 0;
    double vx = 0, vy = 0, vz = 0;  // blocks per tick
    double water_height = 0, lava_height = 0;
    double eye_height = 1.62, prev_eye_height = 1.62;
    double fall_distance = 0;
    double prev_forward_impulse = 0;
    int32_t food_level = 20;
    float move_sideways = 0, move_forward = 0;
    float yaw = 0;
    bool on_ground = false, horizontal_collision = false, minor_horizontal_collision = false,
         vertical_collision = false;
    bool flying = false, no_clip = false, may_fly = false;
    bool sprinting = false, swimming = false;
    bool in_water = false, in_lava = false, under_water = false, eye_in_water = false;
    bool crouching = false;
    bool auto_jump = false;
    bool abilities_changed = false;
    bool sneak_held = false;
    bool jumping = false;
    bool on_ground_no_blocks = false;
    uint8_t pose = 0;  // 0 standing, 1 crouching, 2 swimming
    uint8_t no_jump_delay = 0;
    uint8_t sprint_trigger_time = 0;

    friend bool operator==(const PlayerState&, const PlayerState&) = default;
};

struct MovementInput {
    double forward = 0;   // -1 to 1, positive forward
    double sideways = 0;  // positive right
    bool jump = false;
    bool sneak = false;
    bool sprint = false;
    bool using_item = false;
};

// Horizontal coordinates are held within this distance of the origin and heights
// within kMaxPlayerHeight, and the velocity within kMaxMotionPerTick on each axis, so
// that values from a broken server keep every tick short and defined.
inline constexpr double kMaxPlayerCoordinate = 30000000.0;
inline constexpr double kMaxPlayerHeight = 20000000.0;
inline constexpr double kMaxMotionPerTick = 10.0;

double pose_height(uint8_t pose);
double pose_eye_height(uint8_t pose);
Aabb player_pose_box(const PlayerState& player, uint8_t pose);

float table_sin(float degrees);
float table_cos(float degrees);

// One tick; returns the new pose. The caller skips it while the player's chunk is not
// loaded. A non-finite position leaves the player where the tick started it.
uint8_t player_physics_tick(PlayerState& player, const MovementInput& input, float yaw, float pitch,
                            const CollisionContext& context);

struct EyePosition {
    double x = 0, y = 0, z = 0;
};
EyePosition player_eye_position(const PlayerState& player, double partial_tick);

// Internal steps, open for the tests.
bool player_pose_fits(const PlayerState& player, const CollisionContext& context, uint8_t pose);
std::array<double, 3> fluid_flow(const CollisionContext& context, int32_t x, int32_t y, int32_t z);
// Holds non-finite values and values beyond the world's limits in range.
void player_sanitise(PlayerState& player);
