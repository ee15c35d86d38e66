// The entity pass on the CPU: 220 players in view each frame (cull, pose, light and
// mesh into a reused vertex list); one box meshed beside a plain copy of 36 vertices;
// and parsing the built-in model text once.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_check.h"
#include "player_scene.h"

namespace {

// Lays the players out in rows of 15, two blocks apart at y 64. The division by 15 is done on
// integers before the cast, so id 17 stands at x 4, z 2.
PlayerScene players(int count) {
    PlayerScene s = player_scene_new();
    for (int32_t id = 0; id < count; ++id) {
        Entity& e = s.store.entities[id];
        e.id = id;
        e.type_name = "player";
        // The second field is the id itself, so no two players share a uuid.
        e.uuid = Uuid{uint64_t(id) * 977, uint64_t(id)};
        e.pos = {double(id % 15) * 2, 64, double(id / 15) * 2};
        e.limb_swing = float(id);
        e.limb_amount = 0.5f;
        e.body_yaw = float(id * 13);
        e.head_yaw = float(id * 17);
    }
    return s;
}

void check_pass() {
    PlayerScene s = players(220);
    std::vector<EntityVertex> out;
    entities_render(s.textures, s.store, s.context, out);
    // Twelve boxes of 36 vertices each make 432 per player, 95,040 in all. Because the test is for
    // equality, one player culled or one box left out fails it.
    bench_require(out.size() == 220u * 12 * 36, "every player is drawn whole");
}

void pass_220_players(benchmark::State& state) {
    PlayerScene s = players(220);
    std::vector<EntityVertex> out;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so once the list has grown, later iterations time
        // the pass and not the allocation.
        out.clear();
        entities_render(s.textures, s.store, s.context, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["vertices"] = double(out.size());
}
BENCHMARK(pass_220_players)->Unit(benchmark::kMillisecond);

void one_box(benchmark::State& state) {
    ModelCube cube;
    cube.size = {4, 12, 4};
    const Mat34 matrix = model_part_matrix({1, 2, 3}, {0.3f, 0.2f, 0.1f}, {0.0625f, 0.0625f, 0.0625f});
    ModelDrawParams params;
    params.uv_extent = {0.25f, 0.25f};
    std::vector<EntityVertex> out;
    // Room for the whole box is made before timing, so the 36 vertices never force a reallocation
    // inside the loop.
    out.reserve(36);
    for (auto _ : state) {
        out.clear();
        model_cube_mesh(256, 256, cube, matrix, params, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(one_box);

void copy_36_vertices(benchmark::State& state) {
    const std::vector<EntityVertex> source(36);
    std::vector<EntityVertex> out;
    out.reserve(36);
    for (auto _ : state) {
        // With capacity already reserved, this is a bare copy of 36 vertices, a baseline to hold
        // one_box against.
        out.assign(source.begin(), source.end());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(copy_36_vertices);

void parse_builtin_text(benchmark::State& state) {
    for (auto _ : state) {
        ModelStore store = model_text_parse(model_text_builtin());
        benchmark::DoNotOptimize(store.size());
    }
}
BENCHMARK(parse_builtin_text)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_pass); }
