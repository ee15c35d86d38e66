// The crosshair ray, cast every frame: a player looking across a stepped floor of
// slabs and full blocks with 500 entities within a few blocks (aim: under 20 us).
//
// Run: build-*/raycast_bench [--benchmark_filter=...]
#include "world/raycast.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "bench_check.h"

namespace {

// A loaded region of 64 x 64 columns: stone below y 64, a bottom slab on every other
// cell at y 64, air above.
struct FloorWorld final : BlockLookup {
    // Only x and z in [-32, 32) are loaded; y has no limit. The parity test holds for negative
    // sums too: (1, 64, 0) and (-1, 64, 0) are slabs, (0, 64, 0) is air.
    std::optional<uint16_t> block_at(const BlockPosition& c) const override {
        if (c.x < -32 || c.x >= 32 || c.z < -32 || c.z >= 32) return std::nullopt;
        if (c.y < 64) return uint16_t{1};
        if (c.y == 64 && ((c.x + c.z) & 1)) return uint16_t{2};
        return uint16_t{0};
    }
};

// Block, outline shape and collision shape all use the state id as their index, so the lists must
// keep the order of the ids FloorWorld returns. Air has no boxes, stone the unit cube and the slab
// its lower half.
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

// Ids run from 1, so none equals the local player's 0. The kinds take turns: of 500 entities, 200
// are items or arrows, which reference_target skips, and 300 can be targeted.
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
        // The square root keeps the crowd evenly dense: entity 125 of 500 stands at radius 2, so a
        // quarter of them fill a quarter of the area.
        e.pos = {radius * std::cos(angle), 65.0, radius * std::sin(angle)};
        e.width = 0.6f;
        e.height = 1.8f;
        store.entities[i] = e;
    }
    return store;
}

// At 35 degrees down the ray meets slab tops at y 64.5 after 2.12 / sin 35 = 3.70 blocks, while
// the stone top at y 64 would take 4.57, beyond the reach of 4.5. Turning on each pass varies the
// cells and entities met.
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

// A level ray at y 66.62 passes above the whole floor and finds no entities, so this is the cost
// of a complete miss at the creative reach.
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

// Where the ray enters the box, along the (not normalised) direction; nothing when it
// misses or the box lies behind.
std::optional<double> entry(const double o[3], const double d[3], const double lo[3], const double hi[3]) {
    // Starting at 0 limits the search to points ahead: a box behind leaves far negative and fails
    // the last test, and an origin inside the box gives 0.
    double near = 0, far = std::numeric_limits<double>::infinity();
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to these two faces stays between them or never gets there; dividing would
        // give infinities, or NaN on a face itself.
        if (d[a] == 0) {
            if (o[a] < lo[a] || o[a] > hi[a]) return std::nullopt;
            continue;
        }
        double t0 = (lo[a] - o[a]) / d[a], t1 = (hi[a] - o[a]) / d[a];
        // A negative direction meets the higher face first: from y 66.62 with d = -0.5736, slab
        // faces at 64 and 64.5 give 4.57 and 3.70, and the entry is 3.70.
        if (t0 > t1) std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
    }
    if (near > far) return std::nullopt;
    return near;
}

// cell has meaning only when block_hit is set. entity can hold an id while entity_targeted is
// false, because the nearest entity is kept even when the block wins.
struct Expected {
    bool block_hit = false;
    BlockPosition cell;
    std::optional<int32_t> entity;
    bool entity_targeted = false;
};

// The target by brute force: every outline box of every cell within reach and every
// targetable entity box, the nearest of each, then the rule that an entity wins when
// it is nearer than the block's centre less half a block.
Expected reference_target(const FloorWorld& world, const BlockStateTable& table, const EntityStore& store,
                          const EyeRecord& eye, bool creative) {
    const double block_reach = creative ? 5.0 : 4.5, entity_reach = creative ? 5.0 : 3.0;
    const float yaw = eye.yaw * 0.017453292f, pitch = eye.pitch * 0.017453292f;
    // Yaw 0 looks along +z, yaw 90 along -x, and a positive pitch looks down. The vector has unit
    // length, so the result of entry is a distance in blocks and compares directly with the
    // reaches.
    const double d[3] = {-std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    const double o[3] = {eye.x, eye.y, eye.z};
    Expected out;
    double best = std::numeric_limits<double>::infinity();
    // Seven cells each way cover the longest reach of 5, with room for the cast's rounding towards
    // zero.
    for (int32_t x = int32_t(eye.x) - 7; x <= int32_t(eye.x) + 7; ++x)
        for (int32_t y = int32_t(eye.y) - 7; y <= int32_t(eye.y) + 7; ++y)
            for (int32_t z = int32_t(eye.z) - 7; z <= int32_t(eye.z) + 7; ++z) {
                const uint16_t state = world.block_at({x, y, z}).value_or(0);
                if (state == 0) continue;
                for (const ModelBox& m : table.shapes[table.state_outline_shape[state]]) {
                    const double lo[3] = {x + double(m.min_x), y + double(m.min_y), z + double(m.min_z)};
                    const double hi[3] = {x + double(m.max_x), y + double(m.max_y), z + double(m.max_z)};
                    const std::optional<double> t = entry(o, d, lo, hi);
                    if (t && *t <= block_reach && *t < best) best = *t, out.block_hit = true, out.cell = {x, y, z};
                }
            }
    double nearest = std::numeric_limits<double>::infinity();
    for (const auto& [id, e] : store.entities) {
        if (e.type_name == "item" || e.type_name == "arrow" || id == store.local_player_id) continue;
        const double half = e.width / 2.0;
        const double lo[3] = {e.pos.x - half, e.pos.y, e.pos.z - half};
        const double hi[3] = {e.pos.x + half, e.pos.y + e.height, e.pos.z + half};
        const std::optional<double> t = entry(o, d, lo, hi);
        if (t && *t <= entity_reach && *t < nearest) nearest = *t, out.entity = id;
    }
    // Stays infinite without a block hit, so that an entity within reach then wins.
    double block_distance = std::numeric_limits<double>::infinity();
    if (out.block_hit) {
        // At yaw 0 and pitch 35 the ray enters cell (0, 64, 3) after 3.70 blocks, but the cell's
        // centre is 3.52 away, so entities are weighed against 3.02.
        const double dx = out.cell.x + 0.5 - eye.x, dy = out.cell.y + 0.5 - eye.y, dz = out.cell.z + 0.5 - eye.z;
        block_distance = std::sqrt(dx * dx + dy * dy + dz * dz) - 0.5;
    }
    out.entity_targeted = out.entity && nearest < block_distance;
    return out;
}

// The timed rays (the same yaws, one turn and more of them) against the brute force.
void check_results() {
    const FloorWorld world;
    const BlockStateTable table = floor_table();
    const EntityStore crowded = crowd(500);
    const EntityStore empty;
    int blocks = 0, entities = 0;
    // Starts at 1 because the benchmarks turn before they cast.
    for (int i = 1; i <= 100; ++i) {
        const float yaw = 7.3f * float(i);
        // Stores go in as pointers so that the crowd is not copied for each ray. The rays at 60
        // degrees reach the stone, which those at 35 cannot.
        for (const auto& [eye, store, creative] :
             {std::tuple{EyeRecord{0.3, 66.62, 0.7, yaw, 35.0f}, &crowded, false},
              std::tuple{EyeRecord{0.3, 66.62, 0.7, yaw, 0.0f}, &empty, true},
              std::tuple{EyeRecord{0.3, 66.62, 0.7, yaw, 60.0f}, &empty, false}}) {
            const CrosshairTarget got = raycast_crosshair_target(world, table, *store, eye, creative);
            const Expected want = reference_target(world, table, *store, eye, creative);
            const std::string where = "yaw " + std::to_string(yaw) + ", pitch " + std::to_string(eye.pitch);
            bench_require(got.block_hit == want.block_hit, where + ": a block is hit or not");
            if (want.block_hit)
                bench_require(got.cell.x == want.cell.x && got.cell.y == want.cell.y && got.cell.z == want.cell.z,
                              where + ": the block hit");
            bench_require(got.entity_targeted == want.entity_targeted, where + ": the entity wins or not");
            if (want.entity_targeted) bench_require(got.entity_id == *want.entity, where + ": the entity");
            blocks += want.block_hit ? 1 : 0;
            entities += want.entity_targeted ? 1 : 0;
        }
    }
    // Rays that met nothing would agree too, and the comparison would then prove little.
    bench_require(blocks > 0 && entities > 0, "the checked rays meet both blocks and entities");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_results); }
