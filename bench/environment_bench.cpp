// The per-frame environment work: sampling every attribute of the record through a
// day's worth of timeline tracks with the weather tint, and recomputing the lightmap
// with its texels. Both run once a frame on the game thread.
//
//   build-bench/environment_bench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "world/environment.h"
#include "world/lightmap.h"

namespace {

TimelineTrack day_track(bool colour, TrackModifier modifier = TrackModifier::Override) {
    TimelineTrack track;
    track.modifier = modifier;
    track.ease = {EaseShape::CubicBezier, {0.42f, 0, 0.58f, 1}};
    for (int i = 0; i < 6; ++i) {
        float f = static_cast<float>(i) / 6.0f;
        track.keyframes.push_back({i * 4000, colour ? AttributeValue::colour({f, 0.5f, 1 - f, 1}) : AttributeValue::number(f)});
    }
    return track;
}

// About what a day's timeline holds: colours, angles and light over the day.
DimensionEnvironment overworld_like() {
    Timeline day;
    day.period_ticks = 24000;
    for (const char* key : {"visual/sky_color", "visual/fog_color", "visual/sunrise_sunset_color", "visual/cloud_color",
                            "visual/sky_light_color", "visual/ambient_light_color"})
        day.tracks.emplace(key, day_track(true));
    for (const char* key : {"visual/sun_angle", "visual/moon_angle", "visual/star_angle", "visual/star_brightness"})
        day.tracks.emplace(key, day_track(false));
    day.tracks.emplace("visual/sky_light_factor", day_track(false, TrackModifier::Multiply));
    Timeline moon;
    moon.period_ticks = 24000 * 8;
    TimelineTrack phases;
    phases.ease = {EaseShape::Constant, {}};
    for (int i = 0; i < 8; ++i) phases.keyframes.push_back({i * 24000, AttributeValue::text("waxing_gibbous")});
    moon.tracks.emplace("visual/moon_phase", phases);
    return environment_default_attributes(std::vector<Timeline>{day, moon});
}

void BM_EnvironmentFrame(benchmark::State& state) {
    DimensionEnvironment env = overworld_like();
    AttributeMap biome{{"visual/fog_color", AttributeValue::colour({0.7f, 0.8f, 1, 1})},
                       {"visual/water_fog_color", AttributeValue::colour({0.1f, 0.1f, 0.3f, 1})}};
    int64_t time = 0;
    for (auto _ : state) {
        EnvironmentAttributes a = environment_sample_attributes(env, time, biome);
        a = environment_apply_weather_tint(a, 0.6f, 0.2f);
        benchmark::DoNotOptimize(a);
        time += 7;
    }
}
BENCHMARK(BM_EnvironmentFrame);

void BM_LightmapUpdate(benchmark::State& state) {
    LightmapInput in;
    in.night_vision = 0.3f;
    for (auto _ : state) {
        in.sky_factor = in.sky_factor > 0.5f ? in.sky_factor - 0.001f : 1.0f;
        Lightmap map = lightmap_compute(in);
        std::array<uint8_t, 1024> texels = lightmap_to_rgba8(map);
        benchmark::DoNotOptimize(texels);
    }
}
BENCHMARK(BM_LightmapUpdate);

}  // namespace

BENCHMARK_MAIN();
