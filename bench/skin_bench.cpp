// The skin intake's costs: normalising an old 64 x 32 skin beside a plain copy of its
// pixels (aim: microseconds); the per-frame intake with 1,000 listed players whose
// properties were all read before and nothing arriving (aim: under 50 us); and 20
// skins arriving in one frame, which must report one change, so one upload.
//
//   build-bench/skin_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "render/player_models.h"
#include "render/skin_intake.h"
#include "render/skin_normalise.h"

namespace {

PngImage old_skin() {
    PngImage image{std::vector<uint8_t>(64 * 32 * 4), 64, 32};
    for (size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = uint8_t(i * 7);
    return image;
}

void BM_NormaliseOldSkin(benchmark::State& state) {
    const PngImage image = old_skin();
    for (auto _ : state) benchmark::DoNotOptimize(skin_normalise(image));
}
BENCHMARK(BM_NormaliseOldSkin);

void BM_PlainCopyOfOldSkin(benchmark::State& state) {
    const PngImage image = old_skin();
    for (auto _ : state) {
        PngImage copy{std::vector<uint8_t>(64 * 64 * 4), 64, 64};
        std::memcpy(copy.rgba.data(), image.rgba.data(), image.rgba.size());
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_PlainCopyOfOldSkin);

EntityTextures bench_textures() {
    EntityTextures textures = entity_textures_new();
    textures.skin_models = {player_model_geometry(true), player_model_geometry(false)};
    textures.slim_model = 0;
    textures.wide_model = 1;
    return textures;
}

// 1,000 listed players with a property each, all of them also entities.
EntityStore listed_players() {
    EntityStore store;
    const std::string property = "eyJ0ZXh0dXJlcyI6eyJTS0lOIjp7InVybCI6Imh0dHA6Ly90ZXh0dXJlcy5taW5lY3JhZnQubmV0L3RleHR1cmUvYWExMSJ9fX0=";
    for (uint64_t i = 0; i < 1000; ++i) {
        const Uuid uuid{42, i + 1};
        store.players[uuid].uuid = uuid;
        store.players[uuid].textures = property;
        Entity entity;
        entity.type_name = "player";
        entity.uuid = uuid;
        store.entities.emplace(int32_t(i), entity);
    }
    return store;
}

void BM_IntakeWithNothingNew(benchmark::State& state) {
    auto [skin_sender, skin_receiver] = channel_new<SkinRequest>();
    auto [cosmetic_sender, cosmetic_receiver] = channel_new<CosmeticsRequest>();
    SkinsClient skins;
    skins.requests = skin_sender;
    CosmeticsClient cosmetics;
    cosmetics.requests = cosmetic_sender;
    EntityTextures textures = bench_textures();
    const EntityStore store = listed_players();
    // The first frames read every property and look every player up.
    uint64_t now = 1;
    for (int i = 0; i < 12; ++i) (void)skin_intake_frame(skins, cosmetics, textures, store, now++);
    while (skin_receiver.poll()) {}
    while (cosmetic_receiver.poll()) {}
    for (auto _ : state) benchmark::DoNotOptimize(skin_intake_frame(skins, cosmetics, textures, store, now++));
}
BENCHMARK(BM_IntakeWithNothingNew)->Unit(benchmark::kMicrosecond);

void BM_TwentySkinsInOneFrame(benchmark::State& state) {
    auto [result_sender, result_receiver] = channel_new<SkinResult>();
    SkinsClient skins;
    skins.results = std::move(result_receiver);
    CosmeticsClient cosmetics;
    EntityTextures textures = bench_textures();
    const EntityStore store;
    const PngImage skin{std::vector<uint8_t>(64 * 64 * 4, 9), 64, 64};
    int64_t changes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (uint64_t i = 0; i < 20; ++i) result_sender.send(SkinResult{Uuid{7, i}, skin, false});
        state.ResumeTiming();
        changes += skin_intake_frame(skins, cosmetics, textures, store, 0) ? 1 : 0;
    }
    // One change a frame, so one upload of the array, however many skins arrived.
    state.counters["uploads_per_frame"] = benchmark::Counter(double(changes) / double(state.iterations()));
}
BENCHMARK(BM_TwentySkinsInOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
