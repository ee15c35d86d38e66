// The world's own effects on the game thread:
// - one tick of rain in full rain beside a dry tick, over a flat world of 3 x 3
//   columns around the player (every attempt lands, the worst case);
// - applying 1,000 server sounds and 100 particle bursts of 2,000 each beside spawning
//   the same particles straight into the system, the cost of the messages themselves;
// - the frame's camera in the orbit view (eight corner rays to a wall) with the view
//   step and the sampling of the sky, fog and light, against a world timeline.
//
// Run: build-*/living_world_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <bit>
#include <memory>

#include "bench_check.h"
#include "client/camera_step.h"
#include "client/game_contexts.h"
#include "client/frame_environment.h"
#include "client/game_drain.h"
#include "client/game_state.h"
#include "client/rain.h"
#include "client/session_world.h"
#include "world/particle_types.h"

namespace {

Chunk flat_chunk(int32_t x, int32_t z) {
    Chunk chunk;
    chunk.x = x;
    chunk.z = z;
    chunk.min_section = -4;
    chunk.sections.assign(24, ChunkSection{SectionKind::Uniform, 0, {}, {}});
    for (size_t s = 0; s < 8; ++s) chunk.sections[s].uniform = 1;
    chunk.biomes.assign(24, BiomeCells{});
    return chunk;
}

GameState rainy_world() {
    GameState game =
        game_state_new(std::make_shared<BlockStateTable>(block_table_fallback()), ChannelSender<MeshJob>(), "bench");
    for (int32_t x = -1; x <= 1; ++x)
        for (int32_t z = -1; z <= 1; ++z) world_insert_chunk(game.world, flat_chunk(x, z));
    game.biomes = {BiomeEntry{}};
    game.particles = particles_new({{"rain", {1}}, {"smoke", {2}}, {"flame", {3}}});
    game.player.x = game.player.z = 8.5;
    game.player.y = 64;
    return game;
}

void BM_RainTick(benchmark::State& state) {
    GameState game = rainy_world();
    game.rain_level = state.range(0) ? 1.0f : 0.0f;
    for (auto _ : state) {
        game.animation_ticks += 1;
        rain_prepare(game, game.animation_ticks);
        rain_tick_step(game, game.biomes, game.blocks.get(), game.sounds);
        if (game.particles.particles.size() > 4000) game.particles.particles.clear();
        benchmark::DoNotOptimize(game.particles.particles.size());
    }
}
BENCHMARK(BM_RainTick)->Arg(1)->Arg(0)->ArgNames({"full"});

LevelParticles flame_burst(int32_t i) {
    LevelParticles burst;
    burst.particle.name = "flame";
    burst.x = i * 0.25, burst.y = 70, burst.z = -i * 0.5;
    for (size_t axis = 0; axis < 3; ++axis) {
        burst.values[axis] = std::bit_cast<int32_t>(1.0f);
        burst.values[axis + 3] = std::bit_cast<int32_t>(0.1f);
    }
    burst.count = 2000;
    return burst;
}

// 1,000 sounds and 100 bursts through the game's messages.
void BM_SoundsAndBursts(benchmark::State& state) {
    GameState game = rainy_world();
    size_t played = 0;
    game.sounds.play_event = [&played](const SoundRequest&) { ++played; };
    for (auto _ : state) {
        for (int32_t i = 0; i < 1000; ++i)
            apply_game_message(game, GameMessage{GameMessage::SoundAt{SoundAtPosition{"ambient.cave", 1, 2, 3, 1, 1, 8}}});
        for (int32_t i = 0; i < 100; ++i) apply_game_message(game, GameMessage{GameMessage::Particles{flame_burst(i)}});
    }
    benchmark::DoNotOptimize(played);
}
BENCHMARK(BM_SoundsAndBursts)->Unit(benchmark::kMillisecond);

// The same 200,000 particles spawned straight in: what the messages cost beyond this
// is their own share.
void BM_SpawnsAlone(benchmark::State& state) {
    GameState game = rainy_world();
    const ParticleSpawnContext spawn{};
    for (auto _ : state) {
        for (int32_t i = 0; i < 100; ++i) {
            for (int32_t n = 0; n < 2000; ++n)
                particles_spawn_named(game.particles, "flame", ParticleOptions{}, ParticleVec{i * 0.25, 70, -i * 0.5},
                                      ParticleVec{0.1, 0.1, 0.1}, spawn);
        }
    }
    benchmark::DoNotOptimize(game.particles.particles.size());
}
BENCHMARK(BM_SpawnsAlone)->Unit(benchmark::kMillisecond);

// The player faces a wall 3 blocks behind (so every corner ray hits) in the third-person
// view, at a time between two keyframes of a sky timeline.
void BM_CameraAndEnvironment(benchmark::State& state) {
    GameState game = rainy_world();
    std::vector<BlockChange> wall;
    for (int32_t x = 0; x < 16; ++x)
        for (int32_t y = 64; y < 72; ++y) wall.push_back(BlockChange{x, y, 5, 1});
    world_set_blocks(game.world, wall);
    game.spawned = true;
    game.player.prev_x = game.player.x, game.player.prev_y = game.player.y, game.player.prev_z = game.player.z;
    game.perspective = 1;
    Timeline day;
    day.period_ticks = 24000;
    TimelineTrack sky;
    sky.keyframes = {{6000, AttributeValue::colour({0.4f, 0.6f, 0.9f, 1})}, {18000, AttributeValue::colour({0, 0, 0.1f, 1})}};
    day.tracks["visual/sky_color"] = sky;
    game.environment = environment_default_attributes(std::span<const Timeline>(&day, 1));
    game.day_time = 9000;
    game.rain_level = 0.5f;
    game.thunder_level = 0.25f;
    WorldRenderer renderer;
    for (auto _ : state) {
        camera_frame_step(game.camera, camera_placing_of(game), 0.5f);
        view_frame_step(game.camera, view_easing_of(game), 0.5f, 1.0f / 60, 70);
        frame_environment_apply(renderer, frame_environment_sample(environment_sampling_of(game), 0.5f),
                                game.camera.in_fluid);
        benchmark::DoNotOptimize(renderer.environment.sky_color[0]);
        benchmark::DoNotOptimize(game.camera.view.z);
    }
}
BENCHMARK(BM_CameraAndEnvironment)->Unit(benchmark::kMicrosecond);

// Before timing: full rain makes drops and none makes none; each sound message plays
// one sound; a burst of 2,000 flames adds particles.
void check_result() {
    for (const bool raining : {true, false}) {
        GameState game = rainy_world();
        game.rain_level = raining ? 1.0f : 0.0f;
        for (int i = 0; i < 20; ++i) {
            game.animation_ticks += 1;
            rain_prepare(game, game.animation_ticks);
            rain_tick_step(game, game.biomes, game.blocks.get(), game.sounds);
        }
        bench_require(game.particles.particles.empty() != raining, raining ? "rain makes drops" : "no rain, no drops");
    }
    GameState game = rainy_world();
    size_t played = 0;
    game.sounds.play_event = [&played](const SoundRequest&) { ++played; };
    for (int32_t i = 0; i < 10; ++i)
        apply_game_message(game, GameMessage{GameMessage::SoundAt{SoundAtPosition{"ambient.cave", 1, 2, 3, 1, 1, 8}}});
    bench_require(played == 10, "ten sounds played: " + std::to_string(played));
    const size_t before = game.particles.particles.size();
    apply_game_message(game, GameMessage{GameMessage::Particles{flame_burst(0)}});
    bench_require(game.particles.particles.size() > before, "a burst adds flames");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_result); }
