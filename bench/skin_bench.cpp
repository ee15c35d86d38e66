// The skin intake's costs: normalising an old 64 x 32 skin beside a plain copy of its
// pixels (aim: microseconds); the per-frame intake with 1,000 listed players whose
// properties were all read before and nothing arriving (aim: under 50 us); and 20
// skins arriving in one frame, which must report one change, so one upload.
//
//   build-bench/skin_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench_check.h"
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

// The intake of the listed players after its first frames, which read every property
// and look every player up; what those frames asked for is taken away.
struct SettledIntake {
    std::pair<ChannelSender<SkinRequest>, ChannelReceiver<SkinRequest>> skin_requests = channel_new<SkinRequest>();
    std::pair<ChannelSender<CosmeticsRequest>, ChannelReceiver<CosmeticsRequest>> cosmetic_requests =
        channel_new<CosmeticsRequest>();
    SkinsClient skins;
    CosmeticsClient cosmetics;
    EntityTextures textures = bench_textures();
    const EntityStore store = listed_players();
    uint64_t now = 1;

    SettledIntake() {
        skins.requests = skin_requests.first;
        cosmetics.requests = cosmetic_requests.first;
        for (int i = 0; i < 12; ++i) (void)frame();
        while (skin_requests.second.poll()) {}
        while (cosmetic_requests.second.poll()) {}
    }
    bool frame() { return skin_intake_frame(skins, cosmetics, textures, store, now++); }
};

void BM_IntakeWithNothingNew(benchmark::State& state) {
    SettledIntake intake;
    for (auto _ : state) benchmark::DoNotOptimize(intake.frame());
}
BENCHMARK(BM_IntakeWithNothingNew)->Unit(benchmark::kMicrosecond);

// An intake with no players, to which downloaded skins arrive twenty at a time.
struct ArrivingSkins {
    std::pair<ChannelSender<SkinResult>, ChannelReceiver<SkinResult>> results = channel_new<SkinResult>();
    SkinsClient skins;
    CosmeticsClient cosmetics;
    EntityTextures textures = bench_textures();
    const EntityStore store;
    const PngImage skin{std::vector<uint8_t>(64 * 64 * 4, 9), 64, 64};

    ArrivingSkins() { skins.results = std::move(results.second); }
    void arrive() {
        for (uint64_t i = 0; i < 20; ++i) results.first.send(SkinResult{Uuid{7, i}, skin, false});
    }
    bool frame() { return skin_intake_frame(skins, cosmetics, textures, store, 0); }
};

void BM_TwentySkinsInOneFrame(benchmark::State& state) {
    ArrivingSkins arriving;
    int64_t changes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        arriving.arrive();
        state.ResumeTiming();
        changes += arriving.frame() ? 1 : 0;
    }
    // One change a frame, so one upload of the array, however many skins arrived.
    state.counters["uploads_per_frame"] = benchmark::Counter(double(changes) / double(state.iterations()));
}
BENCHMARK(BM_TwentySkinsInOneFrame)->Unit(benchmark::kMicrosecond);

// Before timing: an old skin becomes 64 x 64; the intake with
// nothing new asks for nothing; twenty skins in one frame are one change.
void check_result() {
    const PngImage old = old_skin();
    const std::optional<PngImage> normal = skin_normalise(old);
    bench_require(normal && normal->width == 64 && normal->height == 64, "an old skin becomes 64 x 64");
    SettledIntake intake;
    (void)intake.frame();
    bench_require(!intake.skin_requests.second.poll().has_value(), "nothing new asks for nothing");

    ArrivingSkins arriving;
    arriving.arrive();
    bench_require(arriving.frame(), "twenty skins are a change");
    bench_require(!arriving.frame(), "and then nothing is");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_result); }
