// The per-frame CPU work of the world's effects: 8,000 particle billboards beside a
// plain loop writing the same number of vertex floats (aim: under 1 ms), full rain over
// all 441 weather columns (aim: under 0.1 ms), and a cloud mesh rebuilt as the camera
// crosses into another cloud cell (aim: under 0.5 ms). On the GPU side, Mesa's
// llvmpipe draws clouds, the same 8,000 particles and full rain through the lines pass;
// the pass timestamps ("effecten", "weer") are reported as a share of an empty frame.
//
//   build-bench/world_effects_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <vector>

#include "bench_check.h"
#include "bench_gl_window.h"
#include "render/cloud_layer.h"
#include "render/particle_billboards.h"
#include "render/weather.h"
#include "render/world_lines.h"
#include "render/world_pass.h"
#include "render/world_renderer.h"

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

// The GPU time of the effects: an empty frame first (the sky without clouds), then
// the same frame with clouds overhead, 8,000 particles in front of the camera and full
// rain around it. The renderer keeps its pass times as running averages of the timestamp
// queries, so each half runs long enough for them to settle.
void effects_gpu_on_llvmpipe(benchmark::State& state) {
    std::optional<BenchWorldFrame> frame = open_bench_world_frame(state);
    if (!frame) return;
    const GlFunctions& gl = frame->context.gl;
    WorldRenderer& r = frame->renderer;
    const FrameCamera camera{6.5, 66.5, -10.5, 0, 10, 70};
    const std::array<int64_t, 3> origin{6, 66, -11};
    using Clock = std::chrono::steady_clock;
    const auto frames = [&](int count) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            world_render_frame(r, camera, 256, 256);
            world_render_close_frame(r);
            r.animation_ticks += 1;
        }
        gl.glFinish();
        return std::chrono::duration<double>(Clock::now() - start).count() / count;
    };
    const auto centre_pixel = [&] { return bench_read_pixel(gl, 128, 128); };

    const std::vector<SkyImage> celestial(9, SkyImage{1, 1, {255, 255, 255, 255}});
    SkyImage clouds{64, 64, {}};
    for (uint32_t i = 0; i < 64 * 64; ++i) {
        const uint8_t alpha = (i * 2654435761u >> 13) % 3 == 0 ? 0 : 255;
        clouds.pixels.insert(clouds.pixels.end(), {255, 255, 255, alpha});
    }
    world_renderer_install_sky(r, celestial, &clouds);
    r.environment.cloud_color = {1.0f, 1.0f, 1.0f, 0.8f};
    r.environment.cloud_height = 80.33f;
    r.environment.has_skylight = true;
    PngImage sprite{{}, 16, 16};
    for (int i = 0; i < 16 * 16; ++i) sprite.rgba.insert(sprite.rgba.end(), {200, 60, 40, 255});
    const std::vector<PngImage> sprites(20, sprite);
    world_renderer_install_particles(r, sprites);
    PngImage streaks{{}, 64, 256};
    for (int i = 0; i < 64 * 256; ++i) streaks.rgba.insert(streaks.rgba.end(), {120, 140, 255, uint8_t(i % 8 == 0 ? 200 : 0)});
    world_renderer_install_weather(r, streaks, streaks);
    if (!r.sky || !r.sky->cloud_mask || !r.particles || !r.weather) bench_fail("the effects' resources did not build");

    std::deque<LiveParticle> particles = many_particles();
    for (LiveParticle& p : particles) {
        p.pos = {p.pos[0], p.pos[1] + 1, p.pos[2] - 2};
        p.prev_pos = p.pos;
    }
    const std::vector<std::array<float, 2>> scales(20, {1.0f, 1.0f});
    const BlockLightLookup light = [](int32_t, int32_t, int32_t) { return uint8_t(0xF0); };
    particles_build_billboards(particles, {0, origin, camera.yaw, camera.pitch}, scales, light, Lightmap{},
                               r.particle_vertices);
    WeatherQueries q;
    q.height = [](int32_t, int32_t) { return std::optional<int32_t>(60); };
    q.precipitation = [](int32_t, int32_t, int32_t) { return kWeatherRain; };
    q.light = [](int32_t, int32_t, int32_t) { return uint8_t(0xF0); };
    WeatherFrame weather;
    weather.camera = {camera.x, camera.y, camera.z};
    weather.origin = origin;
    weather.game_time = 1000;
    weather.rain_level = 1;
    r.rain_vertex_count = weather_build_quads(q, weather, r.weather_vertices);
    if (r.particle_vertices.empty() || r.rain_vertex_count == 0) bench_fail("no particle or rain vertices to draw");

    // The empty frame: the same sky, without clouds, particles or rain.
    std::vector<float> particle_vertices, weather_vertices;
    particle_vertices.swap(r.particle_vertices);
    weather_vertices.swap(r.weather_vertices);
    r.clouds_enabled = false;
    const double empty_wall = frames(200);
    const std::array<uint8_t, 4> sky = centre_pixel();
    particle_vertices.swap(r.particle_vertices);
    weather_vertices.swap(r.weather_vertices);
    r.clouds_enabled = true;


    for (auto _ : state) {
        world_render_frame(r, camera, 256, 256);
        world_render_close_frame(r);
        gl.glFinish();
    }
    const double effects_wall = frames(200);
    const double effects_gpu = r.gpu_ms[6], weather_gpu = r.gpu_ms[7];
    if (!r.sky->cloud_mesh_key.has_value()) bench_fail("the clouds were never built: the layer is not drawn");
    if (centre_pixel() == sky) bench_fail("the particles in front of the camera do not show");
    state.counters["empty_frame_ms"] = empty_wall * 1e3;
    state.counters["effecten_ms"] = effects_gpu;
    state.counters["weer_ms"] = weather_gpu;
    // The effects' two passes against the whole empty frame.
    state.counters["effects_vs_empty"] = (effects_gpu + weather_gpu) / (empty_wall * 1e3);
    state.counters["frame_vs_empty"] = effects_wall / empty_wall;
}
BENCHMARK(effects_gpu_on_llvmpipe)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
