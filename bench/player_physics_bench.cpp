// The local player's tick, run twenty times a second: the worst case (swimming in
// water between fences and slabs, pushed by a falling current, with sneak and sprint
// held) beside the same tick in an empty world, and one collision-box query
// (aim: well under 50 us a tick).
//
// Run: build-*/player_physics_bench [--benchmark_filter=...]
#include "world/block_physics.h"
#include "world/player_tick.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "gamedata/block_list.h"

namespace {

enum State : uint16_t { Air = 0, Stone, Slab, Fence, Water, FallingWater };

BlockStateTable bench_table() {
    BlockStateTable t;
    const std::vector<BlockListLine> lines = {
        {Air, "air", {}}, {Stone, "stone", {}}, {Slab, "stone_slab", {{"type", "bottom"}}},
        {Fence, "oak_fence", {}}, {Water, "water", {{"level", "0"}}}, {FallingWater, "water", {{"level", "9"}}},
    };
    block_table_apply_lines(t, lines);
    block_table_add_base_entries(t);
    t.shapes.push_back({{0, 0, 0, 1, 0.5f, 1}});
    t.shapes.push_back({{0.375f, 0, 0.375f, 0.625f, 1.5f, 0.625f}});
    t.states[Stone] = {{}, 0, {}, 1, RenderKind::OpaqueCube};
    t.states[Slab] = {{}, 0, {}, 2, RenderKind::Model};
    t.states[Fence] = {{}, 0, {}, 3, RenderKind::Model};
    t.states[Water].render_kind = RenderKind::Water;
    t.states[FallingWater].render_kind = RenderKind::Water;
    return t;
}

// Stone below y 60; in a pool around the origin, water up to y 66 with a falling
// column, fences and slabs in a checker pattern on the pool floor.
struct PoolWorld final : BlockLookup {
    bool empty = false;
    std::optional<uint16_t> block_at(const BlockPosition& c) const override {
        if (empty) return c.y < 60 ? uint16_t{Stone} : uint16_t{Air};
        if (c.y < 60) return uint16_t{Stone};
        if (c.x < -8 || c.x > 8 || c.z < -8 || c.z > 8) return uint16_t{c.y < 67 ? Stone : Air};
        if (c.y == 60 && ((c.x ^ c.z) & 1)) return uint16_t{(c.x & 2) ? Fence : Slab};
        if (c.x == 1 && c.z == 0) return uint16_t{FallingWater};
        return uint16_t{c.y < 67 ? Water : Air};
    }
};

void tick_loop(benchmark::State& state, bool empty) {
    const BlockStateTable table = bench_table();
    const BlockPhysicsTable physics = block_physics_build_table(table);
    PoolWorld world;
    world.empty = empty;
    MovementInput input;
    input.forward = 1;
    input.sideways = 0.5;
    input.sprint = true;
    input.jump = true;
    PlayerState player;
    player.x = 0.3, player.y = 62, player.z = 0.7;
    player.sprinting = true;
    int tick = 0;
    for (auto _ : state) {
        // Keep the player in the pool: the whole path with fluids and step-ups, not
        // a swim to the far wall.
        if (++tick % 40 == 0) player.x = 0.3, player.y = 62, player.z = 0.7;
        input.sneak = (tick & 8) != 0;
        const CollisionContext context{world, table, physics, player.y, input.sneak};
        benchmark::DoNotOptimize(player_physics_tick(player, input, float(tick * 7 % 360), 20.0f, context));
    }
}

void BM_PlayerTickPoolWithFencesAndSlabs(benchmark::State& state) { tick_loop(state, false); }
void BM_PlayerTickEmptyWorld(benchmark::State& state) { tick_loop(state, true); }

void BM_CollisionBoxQuery(benchmark::State& state) {
    const BlockStateTable table = bench_table();
    const BlockPhysicsTable physics = block_physics_build_table(table);
    const PoolWorld world;
    const CollisionContext context{world, table, physics, 61, false};
    std::vector<Aabb> out;
    const Aabb query{-0.3, 60.2, -0.3, 0.9, 62.2, 0.9};
    for (auto _ : state) {
        block_collision_boxes(context, query, out);
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_PlayerTickPoolWithFencesAndSlabs);
BENCHMARK(BM_PlayerTickEmptyWorld);
BENCHMARK(BM_CollisionBoxQuery);

}  // namespace

BENCHMARK_MAIN();
