// Rays through the block grid: what the crosshair points at (block outlines within
// reach, and entity boxes), the plain walk to the first block with a collision shape
// (the third-person camera), and the cell across a face.
#pragma once

#include <cstdint>
#include <optional>

#include "gamedata/block_state_table.h"
#include "gamedata/direction.h"
#include "net/play_types.h"
#include "net/raycast_hit.h"
#include "world/block_lookup.h"
#include "world/entity_store.h"

inline constexpr double kBlockReachSurvival = 4.5;
inline constexpr double kBlockReachCreative = 5.0;
inline constexpr double kEntityReachSurvival = 3.0;
inline constexpr double kEntityReachCreative = 5.0;

// Where the player looks from: the eye position and the view angles in degrees.
struct EyeRecord {
    double x = 0, y = 0, z = 0;
    float yaw = 0, pitch = 0;
};

struct CrosshairTarget {
    bool block_hit = false;
    Direction face = Direction::West;  // the face the ray entered the block through
    BlockPosition cell;
    float hit_x = 0, hit_y = 0, hit_z = 0;  // within the cell, each 0..1
    bool entity_targeted = false;  // an entity is nearer than the block: use it instead
    int32_t entity_id = 0;
    double entity_distance = 0;    // along the ray, where its box is entered

    friend bool operator==(const CrosshairTarget&, const CrosshairTarget&) = default;
};

// The crosshair's block as the right-click sender takes it (its hit flag is block_hit).
RaycastHit crosshair_block_hit(const CrosshairTarget& target);

// The unit view direction of yaw and pitch, computed in single precision.
struct RayDirection {
    float x = 0, y = 0, z = 0;
};
RayDirection raycast_view_direction(float yaw_degrees, float pitch_degrees);

// Whether the crosshair passes through the state (air, fluids, light, moving pistons).
bool raycast_is_passable_block(const BlockStateTable& table, uint16_t state);

// The block outline the crosshair meets first within reach, and the nearest entity box
// within the entity reach (the local player and non-targetable kinds left out).
// creative widens both reaches. Allocates nothing.
CrosshairTarget raycast_crosshair_target(const BlockLookup& world, const BlockStateTable& table,
                                         const EntityStore& entities, const EyeRecord& eye, bool creative);

// The same against the world store.
CrosshairTarget raycast_crosshair_target(const World& world, const BlockStateTable& table,
                                         const EntityStore& entities, const EyeRecord& eye, bool creative);

// Walks from the origin along the direction, at most max_distance, to the first
// loaded cell whose state has a collision shape. The cell the origin lies in is never
// tested.
RaycastHit raycast_blocks(double origin_x, double origin_y, double origin_z, const RayDirection& direction,
                          double max_distance, const BlockLookup& world, const BlockStateTable& table);

RaycastHit raycast_blocks(double origin_x, double origin_y, double origin_z, const RayDirection& direction,
                          double max_distance, const World& world, const BlockStateTable& table);

// The neighbouring cell across the face (where a block placed on that face goes).
BlockPosition block_pos_offset_by_face(Direction face, const BlockPosition& cell);
