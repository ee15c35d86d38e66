// What a moving body needs to know about the blocks around it: per block state a small
// record of movement properties, and the collision queries that turn the world's
// block states into boxes and clip a motion against them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gamedata/block_state_table.h"
#include "world/block_lookup.h"

enum class FluidKind : uint8_t { Water = 0, Lava = 1, None = 2 };
enum class Bounce : uint8_t { None = 0, Slime = 1, Bed = 2 };

struct BlockPhysicsProps {
    std::array<double, 3> stuck_multiplier{0, 0, 0};  // all zero: the block holds nothing
    float friction = 0.6f;
    float speed_factor = 1.0f;
    float jump_factor = 1.0f;
    FluidKind fluid_kind = FluidKind::None;
    uint8_t fluid_falling = 0;
    uint8_t fluid_amount = 8;  // 1 to 8; 8 is a full block
    Bounce bounce = Bounce::None;
    bool climbable = false;
    bool fluid_block = false;
    bool has_collision = false;
    bool solid_cube = false;
    bool fence_like = false;
    bool icy = false;
};

using BlockPhysicsTable = std::vector<BlockPhysicsProps>;

struct Aabb {
    double min_x = 0, min_y = 0, min_z = 0;
    double max_x = 0, max_y = 0, max_z = 0;
};

// What every collision query is given. `blocks` is the world (WorldBlocks in the game).
struct CollisionContext {
    const BlockLookup& blocks;
    const BlockStateTable& table;
    const BlockPhysicsTable& physics;
    double feet_y = 0;        // the body's y before the tick, for scaffolding tops
    bool descending = false;  // the sneak key: scaffolding lets the body through
};

BlockPhysicsProps block_physics_props(const BlockStateTable& table, uint16_t state);
BlockPhysicsTable block_physics_build_table(const BlockStateTable& table);

// The record of an unloaded cell: solid, otherwise defaults.
BlockPhysicsProps block_props_unloaded();
BlockPhysicsProps block_props_at(const CollisionContext& context, int32_t x, int32_t y, int32_t z);

void block_physics_collision_at(const CollisionContext& context, int32_t x, int32_t y, int32_t z,
                                std::vector<Aabb>& out);
void block_collision_boxes(const CollisionContext& context, const Aabb& query, std::vector<Aabb>& out);
bool box_collides(const CollisionContext& context, const Aabb& query);

struct Motion3 {
    double x = 0, y = 0, z = 0;
};
Motion3 collide_motion(Motion3 motion, const Aabb& moving, const std::vector<Aabb>& boxes);

// The inclusive cell range that the box queries visit on one axis: one extra cell on
// each side. Held to the i32 range and to at most `kMaxQueryCells` cells, so that a
// box from a broken position cannot make a query walk billions of cells.
inline constexpr int32_t kMaxQueryCells = 64;
struct CellRange {
    int32_t from = 0, to = -1;
};
CellRange block_query_range(double min, double max);
