// The crosshair ray, cast every frame: a player looking across a stepped floor of
// slabs and full blocks with 500 entities within a few blocks (aim: under 20 us).
//
// Run: build-*/raycast_bench [--benchmark_filter=...]
#include "world/raycast.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A loaded region of 64 x 64 columns: stone below y 64, a bottom slab on every other
// cell at y 64, air above.
struct FloorWorld final : BlockLookup {
    std::optional<uint16_t> block_at(const BlockPosition& c) const override {
        if (c.x < -32 || c.x >= 32 || c.z < -32 || c.z >= 32) return std::nullopt;
        if (c.y < 64) return uint16_t{1};
        if (c.y == 64 && ((c.x + c.z) & 1)) return uint16_t{2};
        return uint16_t{0};
    }
};

BlockStateTable floor_table() {
    BlockStateTable table;
    table.shapes = {{}, {{0, 0, 0, 1, 1, 1}}, {{0, 0, 0, 1, 0.5f, 1}}};
    table.block_names = {"air", "stone", "stone_slab"};
    for (uint16_t s = 0; s < 3; ++s) {
        StateInfo info;
        info.render_kind = s == 0 ? RenderKind::Hidden : s == 1 ? RenderKind::OpaqueCube : RenderKind::Model;
        info.collision_shape = s;
        table.states.push_back(info);
        table.state_block.push_back(s);
        table.state_outline_shape.push_back(s);
    }
    return table;
}

EntityStore crowd(int count) {
    EntityStore store;
    store.local_player_id = 0;
    const char* kinds[] = {"zombie", "cow", "item", "arrow", "sheep"};
    for (int i = 1; i <= count; ++i) {
        Entity e;
        e.id = i;
        e.type_name = kinds[i % 5];
        // Scattered over a disc of radius 4 around the player, on the floor.
        const double angle = i * 2.399963, radius = 4.0 * std::sqrt(i / static_cast<double>(count));
        e.pos = {radius * std::cos(angle), 65.0, radius * std::sin(angle)};
        e.width = 0.6f;
        e.height = 1.8f;
        store.entities[i] = e;
    }
    return store;
}

void BM_CrosshairRay500Entities(benchmark::State& state) {
    const FloorWorld world;
    const BlockStateTable table = floor_table();
    const EntityStore store = crowd(500);
    float yaw = 0;
    for (auto _ : state) {
        yaw += 7.3f;
        const EyeRecord eye{0.3, 66.62, 0.7, yaw, 35.0f};
        benchmark::DoNotOptimize(raycast_crosshair_target(world, table, store, eye, false));
    }
}
BENCHMARK(BM_CrosshairRay500Entities)->Unit(benchmark::kMicrosecond);

void BM_CrosshairRayLevelNoEntities(benchmark::State& state) {
    const FloorWorld world;
    const BlockStateTable table = floor_table();
    const EntityStore store;
    float yaw = 0;
    for (auto _ : state) {
        yaw += 7.3f;
        const EyeRecord eye{0.3, 66.62, 0.7, yaw, 0.0f};
        benchmark::DoNotOptimize(raycast_crosshair_target(world, table, store, eye, true));
    }
}
BENCHMARK(BM_CrosshairRayLevelNoEntities)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
