// A small hand-made world for the movement tests: a block table with the blocks whose
// physics differ, and cells set one by one (everything else air, or not loaded when
// asked). Shapes are built from sixteenths as the shape table has them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "gamedata/block_list.h"
#include "gamedata/block_state_table.h"
#include "world/block_physics.h"

namespace physics_world {

// These values are rows in the table's states and also what Cells stores, so a new one needs a
// line in table() and, if it collides or is drawn, a call of set there.
enum State : uint16_t {
    Air = 0, Stone, Slab, Fence, Ice, Slime, RedBed, Honey, SoulSand, Cobweb, Scaffolding, Ladder, Vine,
    Water, WaterLevel3, WaterLevel9, WaterPlus2, Lava, Kelp, LoggedStairs, OakFenceGate, CobbleWall, Glass,
    Count,
};

inline ModelBox box16(float x0, float y0, float z0, float x1, float y1, float z1) {
    return {x0 / 16, y0 / 16, z0 / 16, x1 / 16, y1 / 16, z1 / 16};
}

inline std::shared_ptr<const BlockStateTable> table() {
    auto t = std::make_shared<BlockStateTable>();
    const std::vector<BlockListLine> lines = {
        {Air, "air", {}}, {Stone, "stone", {}}, {Slab, "smooth_stone_slab", {{"type", "bottom"}}},
        {Fence, "oak_fence", {}}, {Ice, "ice", {}}, {Slime, "slime_block", {}}, {RedBed, "red_bed", {}},
        {Honey, "honey_block", {}}, {SoulSand, "soul_sand", {}}, {Cobweb, "cobweb", {}},
        {Scaffolding, "scaffolding", {}}, {Ladder, "ladder", {{"facing", "north"}}}, {Vine, "vine", {}},
        {Water, "water", {{"level", "0"}}}, {WaterLevel3, "water", {{"level", "3"}}},
        {WaterLevel9, "water", {{"level", "9"}}}, {WaterPlus2, "water", {{"level", "+2"}}},
        {Lava, "lava", {{"level", "0"}}}, {Kelp, "kelp", {{"age", "3"}}},
        {LoggedStairs, "oak_stairs", {{"waterlogged", "true"}}}, {OakFenceGate, "oak_fence_gate", {}},
        {CobbleWall, "cobblestone_wall", {}}, {Glass, "glass", {}},
    };
    // The lines and the base entries come before the shapes: set names shapes by index, and the
    // first one pushed below has to land at index 2. A shape pushed in the middle would renumber
    // the later ones.
    block_table_apply_lines(*t, lines);
    block_table_add_base_entries(*t);
    t->shapes.push_back({box16(0, 0, 0, 16, 8, 16)});     // 2 bottom slab
    // At 24 sixteenths the post is 1.5 blocks high, while a full cube ends at 1. The gate and the
    // wall share this shape.
    t->shapes.push_back({box16(6, 0, 6, 10, 24, 10)});    // 3 fence post
    t->shapes.push_back({box16(0, 0, 0, 16, 9, 16)});     // 4 bed
    t->shapes.push_back({box16(0, 0, 13, 16, 16, 16)});   // 5 ladder facing north
    t->shapes.push_back({box16(0, 0, 0, 16, 8, 16), box16(0, 8, 8, 16, 16, 16)});  // 6 stairs
    // Writes to rows that must already exist, as states is indexed without a check. Air and Lava
    // get no call and keep what the lines gave them.
    const auto set = [&](State s, uint16_t shape, RenderKind kind) {
        t->states[s].collision_shape = shape;
        t->states[s].render_kind = kind;
    };
    for (State s : {Stone, Ice, Slime, Honey, SoulSand}) set(s, 1, RenderKind::OpaqueCube);
    set(Glass, 1, RenderKind::TransparentCube);
    set(Slab, 2, RenderKind::Model);
    set(Fence, 3, RenderKind::Model);
    set(OakFenceGate, 3, RenderKind::Model);
    set(CobbleWall, 3, RenderKind::Model);
    set(RedBed, 4, RenderKind::Model);
    set(Cobweb, 1, RenderKind::Model);
    set(Scaffolding, 1, RenderKind::Model);
    set(Ladder, 5, RenderKind::Model);
    set(LoggedStairs, 6, RenderKind::Model);
    for (State s : {Water, WaterLevel3, WaterLevel9, WaterPlus2, Kelp}) set(s, 0, RenderKind::Water);
    set(Vine, 0, RenderKind::Model);
    return t;
}

struct Cells final : BlockLookup {
    std::map<std::tuple<int32_t, int32_t, int32_t>, uint16_t> cells;
    std::set<std::pair<int32_t, int32_t>> unloaded_chunks;
    // The default makes just the lowest possible y stone, so in practice such a world has no
    // floor.
    int32_t floor_y = INT32_MIN;  // cells at or below are stone when set

    void set(int32_t x, int32_t y, int32_t z, uint16_t state) { cells[{x, y, z}] = state; }
    // Both ends are included: y from 1 to 4 sets four cells. A range that ends below its start
    // sets nothing.
    void fill(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1, uint16_t state) {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t z = z0; z <= z1; ++z)
                for (int32_t x = x0; x <= x1; ++x) set(x, y, z, state);
    }
    // Asks in a fixed order: an unloaded chunk hides cells set inside it, a set cell beats the
    // floor, and the floor comes last. So Air set at or below floor_y cuts a hole in the stone.
    // The shift by 4 rounds down: x -1 belongs to chunk -1, and x 80 to 95 to chunk 5.
    std::optional<uint16_t> block_at(const BlockPosition& c) const override {
        if (unloaded_chunks.contains({c.x >> 4, c.z >> 4})) return std::nullopt;
        const auto found = cells.find({c.x, c.y, c.z});
        if (found != cells.end()) return found->second;
        return c.y <= floor_y ? uint16_t{Stone} : uint16_t{Air};
    }
};

// The world, its tables and a context over them.
struct Fixture {
    // Declared before physics, which is built from it: members are initialised in the order of
    // declaration.
    std::shared_ptr<const BlockStateTable> blocks = table();
    BlockPhysicsTable physics = block_physics_build_table(*blocks);
    Cells cells;

    CollisionContext context(double feet_y = 0, bool descending = false) const {
        return CollisionContext{cells, *blocks, physics, feet_y, descending};
    }
};

}  // namespace physics_world
