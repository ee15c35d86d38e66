// The local player's tick, run twenty times a second: the worst case (swimming in
// water between fences and slabs, pushed by a falling current, with sneak and sprint
// held) beside the same tick in an empty world, and one collision-box query
// (aim: well under 50 us a tick).
//
// Run: build-*/player_physics_bench [--benchmark_filter=...]
#include "world/block_physics.h"
#include "world/player_tick.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "bench_check.h"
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

// Forward and sideways at a sprint with jump held: the timed input, sneak toggling.
MovementInput held_keys() {
    MovementInput input;
    input.forward = 1;
    input.sideways = 0.5;
    input.sprint = true;
    input.jump = true;
    return input;
}

PlayerState sprinter() {
    PlayerState player;
    player.x = 0.3, player.y = 62, player.z = 0.7;
    player.sprinting = true;
    return player;
}

void tick_loop(benchmark::State& state, bool empty) {
    const BlockStateTable table = bench_table();
    const BlockPhysicsTable physics = block_physics_build_table(table);
    PoolWorld world;
    world.empty = empty;
    MovementInput input = held_keys();
    PlayerState player = sprinter();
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

bool overlaps(const Aabb& a, const Aabb& b) {
    return a.min_x < b.max_x && a.max_x > b.min_x && a.min_y < b.max_y && a.max_y > b.min_y && a.min_z < b.max_z &&
           a.max_z > b.min_z;
}

using BoxKey = std::tuple<double, double, double, double, double, double>;

std::vector<BoxKey> sorted_overlapping(const std::vector<Aabb>& boxes, const Aabb& query) {
    std::vector<BoxKey> out;
    for (const Aabb& b : boxes)
        if (overlaps(b, query)) out.emplace_back(b.min_x, b.min_y, b.min_z, b.max_x, b.max_y, b.max_z);
    std::sort(out.begin(), out.end());
    return out;
}

// The boxes the query meets, straight from the table's shapes cell by cell (one extra
// cell all round, for shapes taller than their cell).
std::vector<Aabb> reference_boxes(const PoolWorld& world, const BlockStateTable& table, const Aabb& q) {
    std::vector<Aabb> out;
    for (int32_t x = int32_t(std::floor(q.min_x)) - 1; x <= int32_t(std::floor(q.max_x)) + 1; ++x)
        for (int32_t y = int32_t(std::floor(q.min_y)) - 1; y <= int32_t(std::floor(q.max_y)) + 1; ++y)
            for (int32_t z = int32_t(std::floor(q.min_z)) - 1; z <= int32_t(std::floor(q.max_z)) + 1; ++z) {
                const uint16_t state = world.block_at({x, y, z}).value_or(Air);
                for (const ModelBox& m : table.shapes[table.states[state].collision_shape])
                    out.push_back({x + m.min_x, y + m.min_y, z + m.min_z, x + m.max_x, y + m.max_y, z + m.max_z});
            }
    return out;
}

// The collision query against boxes taken from the shapes directly, at the timed
// query and at places across the pool; the tick leaves the player standing on the
// floor of the empty world, and in the pool never sinks below its floor nor ends a
// tick inside a fence or slab.
void check_results() {
    const BlockStateTable table = bench_table();
    const BlockPhysicsTable physics = block_physics_build_table(table);
    PoolWorld world;
    const Aabb timed_query{-0.3, 60.2, -0.3, 0.9, 62.2, 0.9};
    std::vector<Aabb> queries = {timed_query};
    for (int i = 0; i < 50; ++i) {
        const double x = -9.5 + i * 0.37, z = 7.9 - i * 0.31, y = 59.4 + (i % 7) * 0.3;
        queries.push_back({x, y, z, x + 0.6, y + 1.8, z + 0.6});
    }
    for (const Aabb& q : queries) {
        const CollisionContext context{world, table, physics, q.min_y, false};
        std::vector<Aabb> got;
        block_collision_boxes(context, q, got);
        bench_require(sorted_overlapping(got, q) == sorted_overlapping(reference_boxes(world, table, q), q),
                      "collision boxes at (" + std::to_string(q.min_x) + ", " + std::to_string(q.min_y) + ", " +
                          std::to_string(q.min_z) + ")");
    }
    {
        const CollisionContext context{world, table, physics, timed_query.min_y, false};
        std::vector<Aabb> got;
        block_collision_boxes(context, timed_query, got);
        bench_require(!sorted_overlapping(got, timed_query).empty(), "the timed query meets the slab beside it");
    }

    for (bool empty : {true, false}) {
        world.empty = empty;
        MovementInput input = held_keys();
        PlayerState player = sprinter();
        bool was_in_water = false;
        for (int tick = 1; tick <= 400; ++tick) {
            if (tick % 40 == 0) player.x = 0.3, player.y = 62, player.z = 0.7;
            input.sneak = (tick & 8) != 0;
            const CollisionContext context{world, table, physics, player.y, input.sneak};
            player_physics_tick(player, input, float(tick * 7 % 360), 20.0f, context);
            bench_require(player.y >= 60.0, "the player stays above the floor at tick " + std::to_string(tick));
            const Aabb body{player.x - 0.299, player.y + 0.001, player.z - 0.299, player.x + 0.299, player.y + 1.499,
                            player.z + 0.299};
            bench_require(sorted_overlapping(reference_boxes(world, table, body), body).empty(),
                          "the player is inside no block at tick " + std::to_string(tick));
            was_in_water = was_in_water || player.in_water;
        }
        bench_require(was_in_water == !empty, empty ? "no water in the empty world" : "the pool's water is found");
    }
    world.empty = true;
    MovementInput still;
    PlayerState standing;
    standing.x = 0.3, standing.y = 62, standing.z = 0.7;
    for (int tick = 0; tick < 40; ++tick) {
        const CollisionContext context{world, table, physics, standing.y, false};
        player_physics_tick(standing, still, 0, 0, context);
    }
    bench_require(standing.y == 60.0 && standing.on_ground, "a player let go at y 62 stands on the floor at y 60");
}

BENCHMARK(BM_PlayerTickPoolWithFencesAndSlabs);
BENCHMARK(BM_PlayerTickEmptyWorld);
BENCHMARK(BM_CollisionBoxQuery);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_results); }
