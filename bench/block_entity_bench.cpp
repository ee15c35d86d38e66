// The block-entity pass over a busy base: 200 chests (half of them opening), 50 signs
// with four lines each and 20 banners, all within 64 blocks (aim: under 1 ms a frame);
// composing one new banner texture of six layers on 20 x 40 images (aim: microseconds);
// and the 20 Hz tick with 30 enchanting-table books and 50 moving lids.
//
//   build-bench/block_entity_bench
#include <benchmark/benchmark.h>

#include <cstring>

#include <string>
#include <vector>

#include "bench_check.h"
#include "render/block_entity_banner.h"
#include "render/block_entity_fixture.h"

namespace {

// 200 chests (every other one opening), 50 signs with four lines and 20 banners whose
// texture is already composed.
BlockEntityScene busy_base() {
    BlockEntityScene scene;
    for (uint32_t c = 32; c < 127; ++c) scene.glyphs[c].advance = 6;
    for (int i = 0; i < 200; ++i) {
        const BlockPosition at{(i % 20) * 3 - 30, 64, (i / 20) * 3 - 15};
        scene.place(at, "chest", "facing=north,type=single");
        if (i % 2) scene.state.lids[at] = LidState{0.5f, 0.4f, true};
    }
    const JsonValue text = json_parse(R"({"front_text":{"messages":["Welkom","in de","basis","van ons"],"color":"blue"}})").value();
    for (int i = 0; i < 50; ++i) {
        const BlockPosition at{(i % 10) * 2 - 10, 66, (i / 10) * 2 - 5};
        scene.place(at, "oak_sign", "rotation=3");
        scene.data[{at.x, at.y, at.z}] = json_clone(text);
    }
    const JsonValue patterns = json_parse(R"({"patterns":[{"pattern":"minecraft:stripe_top","color":"white"}]})").value();
    for (int i = 0; i < 20; ++i) {
        const BlockPosition at{i * 2 - 20, 68, 7};
        scene.place(at, "red_banner", "rotation=5");
        scene.data[{at.x, at.y, at.z}] = json_clone(patterns);
    }
    scene.state.composed_textures["red;stripe_top:white"] = EntityTextureRef{2, {0.25f, 0.25f}};
    scene.clock = 1234.5;
    scene.partial_tick = 0.5f;
    return scene;
}

void pass_200_chests_50_signs_20_banners(benchmark::State& s) {
    BlockEntityScene scene = busy_base();
    for (auto _ : s) {
        scene.render();
        benchmark::DoNotOptimize(scene.vertices.data());
    }
    s.counters["vertices"] = double(scene.vertices.size());
    s.counters["texts"] = double(scene.texts.size());
}
BENCHMARK(pass_200_chests_50_signs_20_banners)->Unit(benchmark::kMicrosecond);

PngImage bench_image(uint32_t seed) {
    PngImage image{std::vector<uint8_t>(20 * 40 * 4), 20, 40};
    for (size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = uint8_t((i * 2654435761u + seed) >> 13);
    return image;
}

void compose_six_layer_banner(benchmark::State& s) {
    std::unordered_map<std::string, PngImage> images;
    images["banner_base"] = bench_image(1);
    images["base"] = bench_image(2);
    const char* names[] = {"stripe_top", "creeper", "cross", "border", "gradient", "flower"};
    std::vector<BannerLayer> layers;
    uint32_t seed = 3;
    for (const char* name : names) {
        images[name] = bench_image(seed++);
        layers.push_back({name, "lime"});
    }
    for (auto _ : s) benchmark::DoNotOptimize(banner_compose(images, "red", layers));
}
BENCHMARK(compose_six_layer_banner)->Unit(benchmark::kMicrosecond);

void tick_30_books_50_lids(benchmark::State& s) {
    BlockEntityState state;
    for (int i = 0; i < 30; ++i) state.books[BlockPosition{i * 4, 64, 0}];
    for (int i = 0; i < 50; ++i) state.lids[BlockPosition{i, 64, 9}] = LidState{0.5f, 0.4f, true};
    const std::vector<Vec3d> players{{10.5, 65, 1.5}, {50.5, 64, 0.5}, {0, 80, 0}};
    for (auto _ : s) {
        for (auto& [at, lid] : state.lids) lid.open = !lid.open;  // keeps every lid moving
        block_entities_tick(state, players);
    }
}
BENCHMARK(tick_30_books_50_lids)->Unit(benchmark::kMicrosecond);

// Before timing: the pass gives the same vertices every time, with the signs' texts;
// the banner's layers compose, the same twice; a lid that opens moves.
void check_result() {
    BlockEntityScene scene = busy_base();
    scene.render();
    const std::vector<EntityVertex> first = scene.vertices;
    bench_require(!first.empty() && scene.texts.size() >= 50, "the chests, signs and banners are drawn");
    scene.render();
    bench_require(scene.vertices.size() == first.size() &&
                      std::memcmp(scene.vertices.data(), first.data(), first.size() * sizeof(EntityVertex)) == 0,
                  "the pass gives the same vertices twice");
    std::unordered_map<std::string, PngImage> images;
    images["banner_base"] = bench_image(1);
    images["base"] = bench_image(2);
    images["stripe_top"] = bench_image(3);
    const std::vector<BannerLayer> layers{{"stripe_top", "lime"}};
    const auto banner = banner_compose(images, "red", layers);
    bench_require(banner.has_value() && !banner->rgba.empty(), "the banner composes");
    bench_require(banner_compose(images, "red", layers)->rgba == banner->rgba, "the same banner twice");
    BlockEntityState state;
    state.lids[BlockPosition{0, 64, 9}] = LidState{0, 0, true};
    block_entities_tick(state, {});
    bench_require(state.lids.at(BlockPosition{0, 64, 9}).progress > 0, "an opening lid moves");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_result); }
