// The first-person hand's CPU share of a frame: placing the hand and meshing a held
// block item (six quads), and a held flat item extruded from a sword-like diagonal of
// solid pixels.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_check.h"
#include "item_bench_models.h"
#include "render/hand_geometry.h"

namespace {

// Shared by the check and both benchmarks, so the mesh whose size is checked is placed with the
// same pose as the timed ones.
HandPose walking_swing() {
    HandPose pose;
    pose.swing = 0.4f;
    pose.hand_height = 0.9f;
    pose.bob_phase = -12.3f;
    pose.bob_amount = 0.07f;
    pose.trail_pitch = 3;
    pose.trail_yaw = 41;
    return pose;
}

void check_meshes() {
    std::vector<float> out;
    const std::vector<ItemQuad> quads = item_cube_quads();
    HeldItemModel block;
    block.kind = 1;
    block.quads = quads;
    item_model_mesh(out, {}, hand_pose_matrix(walking_swing(), 10, 20, false), block, {1, 1, 1});
    // A quad becomes six vertices, so the block must give 6 * 6 = 36 vertices of kHandVertexFloats
    // floats each. A mesh that dropped a face would otherwise only look faster.
    bench_require(out.size() == 6 * 6 * kHandVertexFloats, "six quads for the block");
}

void held_block(benchmark::State& state) {
    const std::vector<ItemQuad> quads = item_cube_quads();
    HeldItemModel block;
    block.kind = 1;
    block.quads = quads;
    block.transform.rotation = {0, 45, 0};
    block.transform.scale = {0.4f, 0.4f, 0.4f};
    const HandPose pose = walking_swing();
    std::vector<float> out;
    for (auto _ : state) {
        // clear keeps the capacity, so after the first pass the loop times the meshing and not the
        // growth of the buffer.
        out.clear();
        // The pose matrix is built inside the loop because placing the hand is part of the cost
        // being measured.
        item_model_mesh(out, {}, hand_pose_matrix(pose, 10, 20, false), block, {0.9f, 0.9f, 0.8f});
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(held_block);

void held_flat_item(benchmark::State& state) {
    const std::vector<SpriteMask> masks{sword_sprite_mask()};
    const std::vector<ItemLayer> layers{ItemLayer{0, {1, 1, 1}}};
    HeldItemModel item;
    item.kind = 0;
    item.layers = layers;
    item.transform.rotation = {0, -90, 25};
    item.transform.scale = {0.68f, 0.68f, 0.68f};
    const HandPose pose = walking_swing();
    std::vector<float> out;
    for (auto _ : state) {
        out.clear();
        item_model_mesh(out, masks, hand_pose_matrix(pose, 10, 20, false), item, {0.9f, 0.9f, 0.8f});
        benchmark::DoNotOptimize(out.data());
    }
    // out still holds the last pass's mesh. Dividing its floats by the floats per vertex gives the
    // size of one mesh, not a sum over iterations.
    state.counters["vertices"] = double(out.size() / kHandVertexFloats);
}
BENCHMARK(held_flat_item);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_meshes); }
