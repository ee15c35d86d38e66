// The first-person hand's CPU share of a frame: placing the hand and meshing a held
// block item (six quads), and a held flat item extruded from a sword-like diagonal of
// solid pixels.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench_check.h"
#include "render/hand_geometry.h"

namespace {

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

std::vector<ItemQuad> cube_quads() {
    std::vector<ItemQuad> quads;
    const float s[6][4][3] = {{{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}, {{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}},
                              {{0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, {{1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}},
                              {{0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 1}}, {{1, 1, 1}, {1, 0, 1}, {1, 0, 0}, {1, 1, 0}}};
    for (const auto& face : s) {
        ItemQuad q;
        for (size_t k = 0; k < 4; ++k) q.positions[k] = {face[k][0], face[k][1], face[k][2]};
        q.uvs = {{{0, 0}, {0, 16}, {16, 16}, {16, 0}}};
        quads.push_back(q);
    }
    return quads;
}

// A diagonal band two or three pixels wide, as a sword's blade lies.
SpriteMask sword_mask() {
    SpriteMask mask{};
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) mask[size_t(i * 16 + j)] = std::abs(i + j - 15) <= 1;
    return mask;
}

void check_meshes() {
    std::vector<float> out;
    const std::vector<ItemQuad> quads = cube_quads();
    HeldItemModel block;
    block.kind = 1;
    block.quads = quads;
    item_model_mesh(out, {}, hand_pose_matrix(walking_swing(), 10, 20, false), block, {1, 1, 1});
    bench_require(out.size() == 6 * 6 * kHandVertexFloats, "six quads for the block");
}

void held_block(benchmark::State& state) {
    const std::vector<ItemQuad> quads = cube_quads();
    HeldItemModel block;
    block.kind = 1;
    block.quads = quads;
    block.transform.rotation = {0, 45, 0};
    block.transform.scale = {0.4f, 0.4f, 0.4f};
    const HandPose pose = walking_swing();
    std::vector<float> out;
    for (auto _ : state) {
        out.clear();
        item_model_mesh(out, {}, hand_pose_matrix(pose, 10, 20, false), block, {0.9f, 0.9f, 0.8f});
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(held_block);

void held_flat_item(benchmark::State& state) {
    const std::vector<SpriteMask> masks{sword_mask()};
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
    state.counters["vertices"] = double(out.size() / kHandVertexFloats);
}
BENCHMARK(held_flat_item);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_meshes); }
