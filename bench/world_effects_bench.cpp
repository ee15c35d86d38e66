// The per-frame CPU work of the world's effects: 8,000 particle billboards beside a
// plain loop writing the same number of vertex floats (aim: under 1 ms), full rain over
// all 441 weather columns (aim: under 0.1 ms), and a cloud mesh rebuilt as the camera
// crosses into another cloud cell (aim: under 0.5 ms).
//
//   build-bench/world_effects_bench
#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

#include "render/cloud_layer.h"
#include "render/particle_billboards.h"
#include "render/weather.h"

namespace {

std::deque<LiveParticle> many_particles() {
    std::deque<LiveParticle> out;
    for (int i = 0; i < 8000; ++i) {
        LiveParticle p;
        p.pos = {i % 40 * 0.3, 64 + i / 40 % 20 * 0.2, i / 800 * 0.5};
        p.prev_pos = {p.pos[0] - 0.01, p.pos[1], p.pos[2]};
        p.size = 0.1f;
        p.lifetime = 40;
        p.age = i % 40;
        p.size_curve = uint8_t(i % 5);
        p.texture = {uint16_t(i % 3), uint16_t(i % 20), float(i % 4), float(i / 4 % 4)};
        out.push_back(p);
    }
    return out;
}

void BM_Billboards(benchmark::State& state) {
    const std::deque<LiveParticle> particles = many_particles();
    const std::vector<std::array<float, 2>> scales(16, {0.5f, 0.5f});
    const BlockLightLookup light = [](int32_t, int32_t y, int32_t) { return uint8_t(y > 66 ? 0xF0 : 0x73); };
    const Lightmap lightmap{};
    std::vector<float> out;
    for (auto _ : state) {
        particles_build_billboards(particles, {0.5f, {0, 64, 0}, 30, 20}, scales, light, lightmap, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Billboards)->Unit(benchmark::kMicrosecond);

// The floor: only writing the vertices, six of eleven floats for each particle.
void BM_PlainVertexLoop(benchmark::State& state) {
    const std::deque<LiveParticle> particles = many_particles();
    std::vector<float> out;
    for (auto _ : state) {
        out.clear();
        for (const LiveParticle& p : particles)
            for (int v = 0; v < 6; ++v)
                out.insert(out.end(), {float(p.pos[0]), float(p.pos[1]), float(p.pos[2]), 0, 0, 0, 1, 1, 1, 1, 1});
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlainVertexLoop)->Unit(benchmark::kMicrosecond);

void BM_FullRain(benchmark::State& state) {
    WeatherQueries q;
    q.height = [](int32_t x, int32_t z) { return std::optional<int32_t>(60 + (x ^ z) % 3); };
    q.precipitation = [](int32_t, int32_t, int32_t) { return kWeatherRain; };
    q.light = [](int32_t, int32_t, int32_t) { return uint8_t(0xF0); };
    WeatherFrame f;
    f.camera = {100.5, 64.5, -30.5};
    f.origin = {100, 64, -31};
    f.game_time = 123456;
    f.rain_level = 1;
    std::vector<float> out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(weather_build_quads(q, f, out));
        f.game_time += 1;
    }
}
BENCHMARK(BM_FullRain)->Unit(benchmark::kMicrosecond);

void BM_CloudMeshRebuild(benchmark::State& state) {
    // A 256 x 256 mask of scattered clouds, as the game's clouds image is.
    std::vector<bool> mask(256 * 256);
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = (i * 2654435761u >> 13) % 3 == 0;
    std::vector<float> out;
    int32_t cell = 0;
    for (auto _ : state) {
        cloud_mesh_build(mask, 256, 256, CloudMeshKey{cell++, 7, 1}, 128, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_CloudMeshRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
