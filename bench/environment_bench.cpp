// The per-frame environment work: sampling every attribute of the record through a
// day's worth of timeline tracks with the weather tint, and recomputing the lightmap
// with its texels. Both run once a frame on the game thread.
//
//   build-bench/environment_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench_check.h"
#include "world/environment.h"
#include "world/lightmap.h"

namespace {

// Builds six keyframes at ticks 0, 4000 and so on to 20000, with f rising from 0 to 5/6. A colour
// track puts f in red and 1 - f in blue, so the second keyframe is {1/6, 0.5, 5/6}. The checks
// below rely on these numbers.
TimelineTrack day_track(bool colour, TrackModifier modifier = TrackModifier::Override) {
    TimelineTrack track;
    track.modifier = modifier;
    // The control points mirror each other (0.42 + 0.58 = 1, 0 + 1 = 1), so half the time gives
    // exactly half the change. The check at tick 2000 needs that symmetry.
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
    // Six gaps of 4000 ticks fill the period, so the stretch from the last keyframe back to the
    // first is as long as the others.
    day.period_ticks = 24000;
    for (const char* key : {"visual/sky_color", "visual/fog_color", "visual/sunrise_sunset_color", "visual/cloud_color",
                            "visual/sky_light_color", "visual/ambient_light_color"})
        day.tracks.emplace(key, day_track(true));
    for (const char* key : {"visual/sun_angle", "visual/moon_angle", "visual/star_angle", "visual/star_brightness"})
        day.tracks.emplace(key, day_track(false));
    // This track multiplies the value beneath it, where the tracks above replace theirs.
    day.tracks.emplace("visual/sky_light_factor", day_track(false, TrackModifier::Multiply));
    Timeline moon;
    // Eight days, one keyframe at the start of each, so the phases span the whole period.
    moon.period_ticks = 24000 * 8;
    TimelineTrack phases;
    // Text has no value halfway between two keyframes, so the track holds each one until the next.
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
        // Seven shares no factor with the 192000 ticks of the longer period, so the samples land
        // on every tick of it before any repeats, both on keyframes and between them.
        time += 7;
    }
}
BENCHMARK(BM_EnvironmentFrame);

void BM_LightmapUpdate(benchmark::State& state) {
    LightmapInput in;
    in.night_vision = 0.3f;
    for (auto _ : state) {
        // The sky factor steps down by 0.001 to about 0.5 and then jumps back to 1, so successive
        // iterations compute from different input.
        in.sky_factor = in.sky_factor > 0.5f ? in.sky_factor - 0.001f : 1.0f;
        Lightmap map = lightmap_compute(in);
        // 256 cells of four bytes each.
        std::array<uint8_t, 1024> texels = lightmap_to_rgba8(map);
        benchmark::DoNotOptimize(texels);
    }
}
BENCHMARK(BM_LightmapUpdate);

bool near(const Rgb& got, const Rgb& wanted) {
    // Each channel may be off by 1e-4, which leaves room for float rounding in the ease.
    for (size_t i = 0; i < 3; ++i)
        if (std::fabs(got[i] - wanted[i]) > 1e-4f) return false;
    return true;
}

float largest(const Rgb& c) { return std::max({c[0], c[1], c[2]}); }

// The timed calls against values worked out by hand from the tracks above and from
// the lightmap's rules: keyframes every 4000 ticks, an ease symmetric about its
// middle, darkness as the ambient colour, full light white.
void check_results() {
    const DimensionEnvironment env = overworld_like();
    // An empty biome map overrides nothing, so the sky colour comes from the tracks alone.
    const AttributeMap none;
    bench_require(near(environment_sample_attributes(env, 0, none).sky_color, {0, 0.5f, 1}),
                  "sky colour at tick 0 is the first keyframe");
    bench_require(near(environment_sample_attributes(env, 4000, none).sky_color, {1 / 6.0f, 0.5f, 5 / 6.0f}),
                  "sky colour at tick 4000 is the second keyframe");
    // Red is midway between 0 and 1/6, blue midway between 1 and 5/6.
    bench_require(near(environment_sample_attributes(env, 2000, none).sky_color, {1 / 12.0f, 0.5f, 11 / 12.0f}),
                  "sky colour halfway between keyframes is halfway (symmetric ease)");
    // Tick 28000 wraps to 4000 and must give the second keyframe again.
    bench_require(near(environment_sample_attributes(env, 24000 + 4000, none).sky_color, {1 / 6.0f, 0.5f, 5 / 6.0f}),
                  "the day track repeats every 24000 ticks");
    const EnvironmentAttributes at = environment_sample_attributes(env, 2000, none);
    bench_require(near(environment_apply_weather_tint(at, 0, 0).sky_color, at.sky_color),
                  "clear weather leaves the sky colour");

    LightmapInput dark;
    dark.brightness = 0;
    const Lightmap plain = lightmap_compute(dark);
    bench_require(near(plain.cells[0], {10 / 255.0f, 10 / 255.0f, 10 / 255.0f}), "darkness is the ambient colour");
    bench_require(near(plain.cells[255], {1, 1, 1}), "full sky and block light is white");
    LightmapInput seeing;
    seeing.night_vision = 1;
    seeing.brightness = 0;
    // The loop binds to a data member of the returned temporary, which keeps the whole Lightmap
    // alive until the loop ends. Only the brightest channel of each cell is tested, so the other
    // two may stay below 1.
    for (const Rgb& c : lightmap_compute(seeing).cells)
        bench_require(std::fabs(largest(c) - 1) < 1e-5f, "full night vision brightens every cell to 1");
    LightmapInput timed;
    timed.night_vision = 0.3f;
    const Lightmap map = lightmap_compute(timed);
    const std::array<uint8_t, 1024> texels = lightmap_to_rgba8(map);
    for (size_t i = 0; i < 256; ++i) {
        for (size_t k = 0; k < 3; ++k) {
            // The cell is clamped before scaling, as a value above 1 would not fit a byte. One
            // step of difference is allowed for rounding: a channel of 0.5 scales to 127.5, so 127
            // and 128 both pass.
            const long wanted = std::lround(std::clamp(map.cells[i][k], 0.0f, 1.0f) * 255);
            bench_require(std::labs(texels[i * 4 + k] - wanted) <= 1, "texel " + std::to_string(i) + " is its cell");
        }
        bench_require(texels[i * 4 + 3] == 255, "texels are opaque");
    }
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_results); }
