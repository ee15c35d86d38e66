// The item pass of a busy frame: 200 dropped items, 160 single ones and 40 stacks of
// five copies (half flat sword-like sprites, half block models), meshed into the list
// of items in the world. The aim is under a millisecond.
#include <benchmark/benchmark.h>

#include "bench_check.h"
#include "item_bench_models.h"
#include "render/entity_items.h"

namespace {

// The order matters: entry 0 is the flat sprite and entry 1 the block, and bench_draws picks them
// by these numbers. Only the Ground transform is set, because every draw uses that context.
ItemTable bench_items() {
    ItemTable t;
    ItemModelEntry flat;
    flat.layers = {ItemLayer{0, {1, 1, 1}}};
    flat.transforms[size_t(DisplayContext::Ground)].scale = {0.5f, 0.5f, 0.5f};
    ItemModelEntry block;
    block.kind = ItemModelKind::Quads;
    block.quads = item_cube_quads();
    block.transforms[size_t(DisplayContext::Ground)].scale = {0.25f, 0.25f, 0.25f};
    t.models.entries = {flat, block};
    t.entries.resize(2);
    t.entries[0].model = 0;
    t.entries[1].model = 1;
    return t;
}

// Each call gives a fresh value with an empty vertex list, which lets check_items mesh twice and
// compare the two sizes.
HandResources bench_hand() {
    HandResources hand;
    hand.sprite_masks = {sword_sprite_mask()};
    return hand;
}

std::vector<ItemDraw> bench_draws() {
    std::vector<ItemDraw> draws;
    for (uint32_t i = 0; i < 200; ++i) {
        ItemDraw d;
        // Multiplying by an odd constant modulo 2^64 maps different inputs to different results,
        // so all 200 seeds differ while staying the same from run to run.
        d.seed = 0x9E3779B97F4A7C15ull * (i + 1);
        // Lays the items out on a grid of 20 by 10; i / 20 is an integer division. Item 45 lands
        // at x 5 - 10 = -5 and z 2 - 5 = -3.
        d.matrix = dropped_item_matrix({float(i % 20) - 10, 0, float(i / 20) - 5}, d.seed, float(i) * 7, false);
        // The first 160 are single flat items. The last 40 alternate, even ones flat and odd ones
        // blocks, which gives 20 stacks of each and 160 + 40 * 5 = 360 copies in all.
        d.item_id = i < 160 ? 0 : i % 2;
        d.copies = i < 160 ? 1 : 5;
        d.context = DisplayContext::Ground;
        draws.push_back(d);
    }
    return draws;
}

void check_items() {
    const ItemTable items = bench_items();
    HandResources hand = bench_hand();
    EntityTextures textures = entity_textures_new();
    std::vector<EntityVertex> vertices;
    const std::vector<ItemDraw> draws = bench_draws();
    entity_items_mesh(items, draws, &hand, textures, vertices);
    HandResources single = bench_hand();
    // Meshes the first draw alone, a single flat item, to learn the size of one sprite instead of
    // writing it down here.
    entity_items_mesh(items, std::span(draws.data(), 1), &single, textures, vertices);
    // This counts floats, not vertices, which is why only the block term below is multiplied by
    // kHandVertexFloats. A block has six quads of six vertices, hence 36.
    const size_t flat = single.world_vertices.size();
    // 160 flat singles, 20 flat heaps and 20 block heaps of five (six quads each).
    bench_require(hand.world_vertices.size() == 160 * flat + 20 * 5 * flat + 20 * 5 * 36 * kHandVertexFloats,
                  "every copy meshed");
}

void dropped_items(benchmark::State& state) {
    const ItemTable items = bench_items();
    HandResources hand = bench_hand();
    EntityTextures textures = entity_textures_new();
    std::vector<EntityVertex> vertices;
    const std::vector<ItemDraw> draws = bench_draws();
    for (auto _ : state) {
        // Clearing keeps the capacity, so later iterations can refill the list without growing it
        // again.
        hand.world_vertices.clear();
        entity_items_mesh(items, draws, &hand, textures, vertices);
        benchmark::DoNotOptimize(hand.world_vertices.data());
    }
    // The list is cleared at the start of an iteration, not at its end, so the last mesh is still
    // here to count.
    state.counters["vertices"] = double(hand.world_vertices.size() / kHandVertexFloats);
}
BENCHMARK(dropped_items)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_items); }
