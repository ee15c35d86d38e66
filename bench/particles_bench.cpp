// One game tick of a full particle system: 8,000 block fragments falling onto and
// bouncing off a floor of cubes and slabs, every one of them colliding, once against
// a plain block callback and once against the game's world of chunk columns. The aim is
// well under a millisecond a tick, since the tick shares the game thread's frame.
//
//   build-bench/particles_bench
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench_check.h"
#include "world/particle_world.h"
#include "world/particles.h"
#include "world/world.h"

namespace {

// Solid ground below y 64; a checkerboard of slabs and cubes on top of it.
void terrain_boxes(const void*, const ParticleCells& r, std::vector<ParticleBox>& out) {
    for (int32_t y = r.min_y; y <= r.max_y; ++y)
        for (int32_t z = r.min_z; z <= r.max_z; ++z)
            for (int32_t x = r.min_x; x <= r.max_x; ++x) {
                double top = 0;
                if (y < 64) top = 1;
                else if (y == 64 && ((x ^ z) & 1)) top = 0.5;
                else if (y == 64 && (x % 5 == 0)) top = 1;
                if (top > 0) out.push_back({{double(x), double(y), double(z)}, {x + 1.0, y + top, z + 1.0}});
            }
}

bool no_water(const void*, int32_t, int32_t, int32_t) { return false; }

ParticleSystem broken_blocks() {
    ParticleSystem system;
    system.rng = 42;
    const std::array<float, 6> cube{0, 0, 0, 1, 1, 1};
    // 125 blocks broken just above the ground, 64 fragments each: 8,000.
    for (int i = 0; i < 125; ++i)
        particles_spawn_block_break(system, {i % 25, 65 + i / 25 % 2, i / 25}, std::span(&cube, 1), 1, {1, 1, 1});
    for (LiveParticle& p : system.particles) p.lifetime = 1000000;
    return system;
}

// Each tick of the timed loop is one of the first `range` ticks of the fall; then
// the fragments are put back where they started (untimed, without allocating), so
// every timed tick has the same mix of flight and landing.
template <class Blocks>
void tick_falls(benchmark::State& state, const Blocks& blocks) {
    ParticleSystem system = broken_blocks();
    const ParticleSystem start = system;
    const int64_t ticks_per_fall = state.range(0);
    int64_t tick = 0;
    for (auto _ : state) {
        if (tick++ % ticks_per_fall == 0 && tick > 1) {
            state.PauseTiming();
            for (size_t i = 0; i < system.particles.size(); ++i) {
                LiveParticle& p = system.particles[i];
                const LiveParticle& q = start.particles[i];
                p.pos = p.prev_pos = q.pos;
                p.velocity = q.velocity;
                p.age = 0;
                p.on_ground = p.stopped = false;
            }
            state.ResumeTiming();
        }
        particles_tick(system, blocks, ParticleSpawnContext{});
        benchmark::DoNotOptimize(system.particles.back().pos);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(start.particles.size()));
}

void BM_ParticlesTick(benchmark::State& state) {
    tick_falls(state, ParticleWorld{nullptr, terrain_boxes, no_water});
}
BENCHMARK(BM_ParticlesTick)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

// The same ground built from chunk columns of the game's world, so every cell is a
// column lookup and a section read, as in the game.
World terrain_world() {
    auto table = std::make_shared<BlockStateTable>();
    block_table_add_base_entries(*table);
    table->shapes.push_back({ModelBox{0, 0, 0, 1, 0.5f, 1}});
    table->states.resize(3);
    table->states[1].collision_shape = 1;
    table->states[2].collision_shape = 2;
    World world = world_new(table, channel_new<MeshJob>().first);
    for (int32_t cx = -1; cx <= 2; ++cx)
        for (int32_t cz = -1; cz <= 1; ++cz) {
            Chunk chunk;
            chunk.x = cx;
            chunk.z = cz;
            chunk.sections.resize(8);
            chunk.biomes.resize(8);
            chunk.sections[3].uniform = 1;  // y 48 to 63
            ChunkSection& top = chunk.sections[4];
            top.kind = SectionKind::Array;
            top.cells.assign(kSectionCells, 0);
            for (int32_t z = 0; z < 16; ++z)
                for (int32_t x = 0; x < 16; ++x) {
                    int32_t wx = cx * 16 + x, wz = cz * 16 + z;
                    if ((wx ^ wz) & 1) top.cells[section_cell_index(x, 0, z)] = 2;
                    else if (wx % 5 == 0) top.cells[section_cell_index(x, 0, z)] = 1;
                }
            world_insert_chunk(world, std::move(chunk));
        }
    return world;
}

void BM_ParticlesTickWorld(benchmark::State& state) {
    World world = terrain_world();
    tick_falls(state, world);
}
BENCHMARK(BM_ParticlesTickWorld)->Arg(10)->Unit(benchmark::kMicrosecond);

// Eight thousand new fragments when the system is already full: each evicts the oldest.
void BM_ParticlesSpawnWhenFull(benchmark::State& state) {
    ParticleSystem full = broken_blocks();
    const std::array<float, 6> cube{0, 0, 0, 1, 1, 1};
    for (auto _ : state) {
        for (int i = 0; i < 125; ++i) particles_spawn_block_break(full, {i, 70, 0}, std::span(&cube, 1), 1, {1, 1, 1});
        benchmark::DoNotOptimize(full.particles.front().pos);
    }
    state.SetItemsProcessed(state.iterations() * 8000);
}
BENCHMARK(BM_ParticlesSpawnWhenFull)->Unit(benchmark::kMicrosecond);

// The two grounds are one terrain written twice, so the same fall over each must end
// in the same place, bit for bit; no fragment may end inside the floor, and most must
// have landed, or the ticks timed were not the collisions they claim to be.
void check_results() {
    ParticleSystem over_boxes = broken_blocks();
    bench_require(over_boxes.particles.size() == 8000, "125 broken blocks give 8,000 fragments");
    ParticleSystem over_world = over_boxes;
    const World world = terrain_world();
    const ParticleWorld boxes{nullptr, terrain_boxes, no_water};
    for (int tick = 0; tick < 40; ++tick) {
        particles_tick(over_boxes, boxes, ParticleSpawnContext{});
        particles_tick(over_world, world, ParticleSpawnContext{});
    }
    bench_require(over_boxes.particles.size() == over_world.particles.size(), "both grounds keep every fragment");
    size_t landed = 0;
    for (size_t i = 0; i < over_boxes.particles.size(); ++i) {
        const LiveParticle& a = over_boxes.particles[i];
        const LiveParticle& b = over_world.particles[i];
        bench_require(a.pos == b.pos && a.on_ground == b.on_ground,
                      "fragment " + std::to_string(i) + " ends in the same place over both grounds");
        bench_require(a.pos[1] >= 64.0, "fragment " + std::to_string(i) + " stays above the stone");
        landed += a.on_ground ? 1 : 0;
    }
    bench_require(landed * 2 > over_boxes.particles.size(), "most fragments have landed after 40 ticks");

    ParticleSystem full = broken_blocks();
    const std::array<float, 6> cube{0, 0, 0, 1, 1, 1};
    for (int i = 0; i < 125; ++i) particles_spawn_block_break(full, {i, 70, 0}, std::span(&cube, 1), 1, {1, 1, 1});
    bench_require(full.particles.size() == kMaxParticles, "a full system stays at its limit");
    for (const LiveParticle& p : full.particles)
        bench_require(p.pos[1] >= 70.0, "the new fragments have evicted all the old ones");
}

}  // namespace

int main(int argc, char** argv) { return bench_main(argc, argv, check_results); }
