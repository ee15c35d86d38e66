// Server-chosen numbers through the particle simulation and the environment
// timelines: particle names, options, positions and velocities (NaN, infinities and
// huge values included) are spawned and ticked against a small block world, and a
// timeline track made of the input is evaluated. Nothing may crash, overflow, or
// walk more than a bounded number of cells per particle.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hand_made_world.h"
#include "world/environment.h"
#include "world/particle_types.h"

namespace {

// Turns one run of input bytes into two exercises: particles spawned by name and by block hits,
// then ticked four times in a tiny world, and after that a one-track timeline that is sampled and
// tinted by weather. Both draw on the same SimInput, so the timeline gets the bytes the particles
// left over, and changing the order or width of a read changes what stored inputs mean. A broken
// bound calls abort, which makes it show up like a crash.
const char* const kNames[] = {"smoke", "large_smoke", "campfire_signal_smoke", "crit", "damage_indicator", "splash",
                              "fishing", "end_rod", "flame", "angry_villager", "sneeze", "entity_effect", "witch",
                              "block", "falling_dust", "block_crumble", "dust_pillar", "bubble", "bubble_pop",
                              "composter", "explosion", "sweep_attack", "dripping_lava", "falling_water", "dust",
                              "portal", "item", "item_slime", "poof", "note", "lava", "snowflake",
                              "explosion_emitter", "unknown_thing"};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];

struct SimInput {
    const uint8_t* data;
    size_t size;
    // Short input is padded with zero bytes: with three bytes left, an int32_t takes those three,
    // its last byte stays 0 and size becomes 0. Later reads then give plain zeros, so input of any
    // length reaches the end of the run.
    template <class T>
    T take() {
        T value{};
        size_t n = size < sizeof value ? size : sizeof value;
        std::memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }
};

// States divisible by 3 have no texture, so block particles meet both answers: state 3 gives
// nothing, state 4 gives layer 4 with a white tint.
std::optional<ParticleBlockTexture> any_texture(const void*, uint16_t state) {
    if (state % 3 == 0) return std::nullopt;
    return ParticleBlockTexture{state, {1, 1, 1}};
}

// The value is read before the switch, so each kind uses five bytes, and dust four more for its
// scale. A block state keeps only the low 16 bits of the value.
ParticleOptions options_from(SimInput& in) {
    uint8_t kind = in.take<uint8_t>() % 5;
    int32_t value = in.take<int32_t>();
    switch (kind) {
        case 1: return {ParticleOptions::Block{static_cast<uint16_t>(value)}};
        case 2: return {ParticleOptions::Dust{value, in.take<float>()}};
        case 3: return {ParticleOptions::Color{value}};
        case 4: return {ParticleOptions::Item{value}};
        default: return {};
    }
}

void particles(SimInput& in) {
    ParticleSystem system;
    // The generator shifts and xors its state, so a zero state would stay zero for good; the set
    // low bit rules that out.
    system.rng = in.take<uint64_t>() | 1;
    for (const char* name : kNames) system.sprite_sets[name] = {1, 2, 3};
    // The second sprite is marked absent, so slime_ball resolves to an entry that has nothing to
    // draw.
    system.item_sprites = {{1, 7}, {0, 0}};
    system.item_model_index = {{"cobweb", 0}, {"slime_ball", 1}};
    HandMadeWorld world;
    world.put(0, 0, 0, {kFullCube});
    world.put(1, 0, 0, {kLowerSlab});
    world.water.insert({0, 1, 0});
    const ParticleSpawnContext spawn{nullptr, any_texture};

    const size_t count = in.take<uint8_t>() % 12;
    for (size_t i = 0; i < count; ++i) {
        std::string_view name = kNames[in.take<uint8_t>() % kNameCount];
        ParticleOptions options = options_from(in);
        ParticleVec pos{in.take<double>(), in.take<double>(), in.take<double>()};
        ParticleVec velocity{in.take<double>(), in.take<double>(), in.take<double>()};
        particles_spawn_named(system, name, options, pos, velocity, spawn);
        const std::array<float, 6> box{in.take<float>(), in.take<float>(), in.take<float>(),
                                       in.take<float>(), in.take<float>(), in.take<float>()};
        particles_spawn_block_hit(system, {in.take<int32_t>(), in.take<int32_t>(), in.take<int32_t>()}, box,
                                  in.take<uint8_t>(), 1, {1, 1, 1});
    }
    for (int tick = 0; tick < 4; ++tick) {
        const uint64_t before = world.cells_visited;
        // Taken before the tick, because emitters add particles during it and expired ones leave.
        // With 3 live particles the tick may visit 3072 cells, and with none it may visit no cell.
        const size_t live = system.particles.size();
        particles_tick(system, world.view(), spawn);
        if (world.cells_visited - before > 1024 * live) std::abort();
        if (system.particles.size() > kMaxParticles) std::abort();
        for (const LiveParticle& p : system.particles) (void)particle_drawn_size(p, 0.5f);
    }
}

void timeline(SimInput& in) {
    TimelineTrack track;
    const size_t keys = 1 + in.take<uint8_t>() % 5;
    int64_t tick = in.take<int64_t>();
    for (size_t i = 0; i < keys; ++i) {
        track.keyframes.push_back({tick, AttributeValue::number(in.take<float>())});
        // The mask keeps 47 bits, so a step is never negative; a step of zero puts two keys on the
        // same tick.
        int64_t step = in.take<int64_t>() & 0x7fffffffffff;
        // Comparing with INT64_MAX - step tests for overflow without causing it, and the tick then
        // stays at the maximum.
        tick = tick > INT64_MAX - step ? INT64_MAX : tick + step;  // ascending, as the reader sorts them
    }
    const uint8_t ease = in.take<uint8_t>() % 3;
    track.ease.shape = static_cast<EaseShape>(ease);
    for (float& c : track.ease.control) c = in.take<float>();
    track.modifier = static_cast<TrackModifier>(in.take<uint8_t>() % 5);
    Timeline t;
    // The period is left unset for even bytes; when set it may also be zero or negative.
    if (in.take<uint8_t>() & 1) t.period_ticks = in.take<int64_t>();
    t.tracks.emplace("visual/sun_angle", std::move(track));
    DimensionEnvironment env;
    env.timelines.push_back(std::move(t));
    EnvironmentAttributes a = environment_sample_attributes(env, in.take<int64_t>(), {});
    a = environment_apply_weather_tint(a, in.take<float>(), in.take<float>());
    if (a.moon_phase > 7) std::abort();
}

}  // namespace

int particle_sim_fuzz_one_input(const uint8_t* data, size_t size) {
    SimInput in{data, size};
    particles(in);
    timeline(in);
    return 0;
}
