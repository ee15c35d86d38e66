/*
 * Applies session messages to the game's state, one overload for each kind of message, each taking
 * the state it needs. Sounds go out as a SoundRequest through sound_play_event and particles
 * through particles_spawn_named, while weather levels, knockback and hurt marks are written
 * straight into the world. particle_burst works out a burst's pattern without touching any state,
 * and the Particles overload then filters and spawns the result. The varied pitches draw on one
 * shared generator, effects.sound_rng, so each draw shifts the later ones. The damage type list
 * has to be applied before the damage events that index it.
 */
#include "client/session_world.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "addons/addon_hooks.h"
#include "client/game_state.h"
#include "client/session_contexts.h"
#include "world/particle_types.h"
#include "world/particle_world.h"

namespace {

constexpr int32_t kBurstMax = 2000;
// Farther out than this no world has blocks; a particle there is a server's mistake.
constexpr double kFarthestParticle = 3.2e7;

// The two uniform numbers of a random pitch, as (a - b) in -1..1.
float pitch_spread(const SessionEffects& effects) {
    // The shift keeps the top 24 bits of the 64, and 16777216 is 2^24, so the quotient fits a
    // float exactly and lies in 0 up to but not including 1. Each draw has its own statement,
    // which fixes their order. The difference of the two lies around 0, with small values likelier
    // than large ones.
    const float a = static_cast<float>(particle_rng_next(effects.sound_rng) >> 40) / 16777216.0f;
    const float b = static_cast<float>(particle_rng_next(effects.sound_rng) >> 40) / 16777216.0f;
    return a - b;
}

// The isfinite test comes with a bound on each axis, and the bound itself still passes. One bad
// axis rejects the whole place.
bool finite_place(const ParticleVec& at) {
    return std::ranges::all_of(at, [](double v) { return std::isfinite(v) && std::abs(v) <= kFarthestParticle; });
}

// Dereferences effects.blocks, so the blocks must be set before a particle or explosion message is
// applied.
ParticleSpawnContext spawn_context(const SessionEffects& effects) { return particle_spawn_context_of(*effects.blocks); }

Vec3d local_player_position(const WorldState& world) { return Vec3d{world.player.x, world.player.y, world.player.z}; }

// The burst's own generator: xorshift64 over a seed made from the burst itself.
struct BurstRandom {
    // An xorshift state of 0 would stay 0 for good, so whoever sets the seed must keep it nonzero.
    uint64_t state = 1;
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53 into 0 up
    // to but not including 1.
    double uniform() { return static_cast<double>(particle_rng_next(state) >> 11) * 0x1p-53; }
    double gaussian() {
        // The Box-Muller transform: two uniform draws make one normally distributed number with
        // mean 0 and deviation 1. The floor of 1e-12 keeps the logarithm finite when u1 is 0, and
        // limits the result to about 7.4 either way.
        const double u1 = uniform();
        const double u2 = uniform();
        return std::sqrt(-2.0 * std::log(std::max(u1, 1e-12))) * std::cos(2.0 * std::numbers::pi * u2);
    }
};

}  // namespace

uint8_t sound_category_of_source(int32_t source) {
    return source >= 0 && source <= 10 ? static_cast<uint8_t>(source) : sound_category::kMaster;
}

std::vector<BurstParticle> particle_burst(const LevelParticles& burst) {
    std::array<float, 3> offset{}, speed{};
    for (size_t axis = 0; axis < 3; ++axis) {
        // The six values carry floats as raw bits: the first three are the offset, the last three
        // the speed. A numeric conversion here would give wrong numbers.
        offset[axis] = std::bit_cast<float>(burst.values[axis]);
        speed[axis] = std::bit_cast<float>(burst.values[axis + 3]);
    }
    const ParticleVec at{burst.x, burst.y, burst.z};
    // Here the offset serves as a direction and the particle stays at the burst's own position:
    // offset 0.5 with speed 2 on an axis gives velocity 1 there. No random number is drawn.
    if (burst.count == 0) {
        return {BurstParticle{at, ParticleVec{double(offset[0]) * speed[0], double(offset[1]) * speed[1],
                                              double(offset[2]) * speed[2]}}};
    }
    // A count of 5000 is cut to 2000, while -3 stays -3 and returns empty before the cast to
    // size_t below could turn it into a huge reservation.
    const int32_t n = std::min(burst.count, kBurstMax);
    if (n < 0) return {};
    // Uses the count before the cap, so 3000 and 4000 both give 2000 particles but in different
    // patterns. Rotating z keeps equal x and z from cancelling each other out in the xor. A seed
    // that still comes out as 0 is replaced by 1 for the generator's sake.
    const uint64_t seed = std::rotl(std::bit_cast<uint64_t>(burst.z), 17) ^
                          static_cast<uint64_t>(static_cast<int64_t>(burst.count)) ^ std::bit_cast<uint64_t>(burst.x);
    BurstRandom random{seed == 0 ? 1 : seed};
    std::vector<BurstParticle> out;
    out.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        BurstParticle particle{at, {}};
        // The order of the draws is part of the pattern: this branch finishes position and
        // velocity axis by axis, the other draws all positions before all velocities. Reordering
        // them would change how every such burst looks.
        if (burst.extra != 0) {
            for (size_t axis = 0; axis < 3; ++axis) {
                particle.position[axis] += random.uniform() * offset[axis];
                particle.velocity[axis] = speed[axis];
                // Each axis draws its own factor, so mode 2 changes the direction of a particle as
                // well as its speed.
                if (burst.extra == 2) particle.velocity[axis] *= random.uniform();
            }
        } else {
            // The offset acts as a standard deviation, so some particles land farther out than it.
            // The speed does the same for the velocity, which can point either way along an axis.
            for (size_t axis = 0; axis < 3; ++axis) particle.position[axis] += random.gaussian() * offset[axis];
            for (size_t axis = 0; axis < 3; ++axis) particle.velocity[axis] = random.gaussian() * speed[axis];
        }
        out.push_back(particle);
    }
    return out;
}

void apply_session_message(WorldState& world, GameMessage::WeatherLevel& weather) {
    (weather.thunder ? world.thunder_level : world.rain_level) = weather.level;
}

void apply_session_message(ProcessState& process, GameMessage::SoundAt& message) {
    const SoundAtPosition& sound = message.sound;
    sound_play_event(process.sounds, SoundRequest{sound.name, Vec3d{sound.x, sound.y, sound.z}, sound.volume,
                                                  sound.pitch, sound_category_of_source(sound.category)});
}

void apply_session_message(const SessionEffects& effects, GameMessage::EntitySound& message) {
    const SoundAtEntity& sound = message.sound;
    const EntityStore& entities = effects.world.entities;
    std::optional<Vec3d> place;
    // The local player's place comes from world.player rather than from the entity store. Without
    // a known local player the comparison is false and the store is searched; an entity found in
    // neither place makes no sound.
    if (entities.local_player_id == sound.entity_id) {
        place = local_player_position(effects.world);
    } else if (auto found = entities.entities.find(sound.entity_id); found != entities.entities.end()) {
        place = found->second.pos;
    }
    if (!place) return;
    sound_play_event(effects.sounds,
                     SoundRequest{sound.name, place, sound.volume, sound.pitch, sound_category_of_source(sound.category)});
}

void apply_session_message(ProcessState& process, GameMessage::StopSound& stop) {
    // A stop that names its sound is kept as the game has always done it: it stops nothing.
    if (stop.name) return;
    // A stop with neither name nor category reaches every category.
    sound_stop_category(process.sounds,
                        stop.category ? sound_category_of_source(*stop.category) : sound_category::kEvery);
}

void apply_session_message(const SessionEffects& effects, GameMessage::Particles& message) {
    const LevelParticles& burst = message.particles;
    // Built once and shared by the whole burst.
    const ParticleSpawnContext spawn = spawn_context(effects);
    for (const BurstParticle& particle : particle_burst(burst)) {
        // Tested for each particle, since the spread can carry some of them past the limit while
        // the rest of the burst still spawns.
        if (!finite_place(particle.position)) continue;
        particles_spawn_named(effects.world.particles, burst.particle.name, burst.particle.options, particle.position,
                              particle.velocity, spawn);
    }
}

void apply_session_message(const SessionEffects& effects, const ExplosionContext& addons,
                           GameMessage::Explosion& message) {
    const ExplosionData& explosion = message.explosion;
    const ParticleVec centre{explosion.x, explosion.y, explosion.z};
    if (explosion.sound) {
        // The spread moves the pitch by up to a fifth around 0.7, so between 0.56 and 0.84; a
        // spread of 0.5 gives 1.1 * 0.7 = 0.77. The generator only advances when the explosion has
        // a sound.
        const float pitch = (1.0f + pitch_spread(effects) * 0.2f) * 0.7f;
        sound_play_event(effects.sounds, SoundRequest{*explosion.sound, Vec3d{explosion.x, explosion.y, explosion.z}, 4.0f,
                                                   pitch, sound_category::kBlocks});
    }
    if (explosion.particle && finite_place(centre)) {
        particles_spawn_named(effects.world.particles, explosion.particle->name, explosion.particle->options, centre,
                              ParticleVec{1, 0, 0}, spawn_context(effects));
    }
    // The hooks run even for an explosion without sound, particle or push.
    for (auto hook : addon_hooks().explosion) hook(addons);
    if (const std::optional<Knockback>& push = explosion.knockback) {
        // A push the physics cannot carry would leave the player nowhere for good.
        if (std::isfinite(push->x) && std::isfinite(push->y) && std::isfinite(push->z)) {
            // The push is added to the motion the player already has, so several explosions in one
            // tick add up.
            PlayerState& player = effects.world.player;
            player.vx += push->x;
            player.vy += push->y;
            player.vz += push->z;
        }
    }
}

// Replaces the whole list, because damage events refer to their type by its index in it.
void apply_session_message(ConnectionState& connection, GameMessage::DamageTypes& types) {
    connection.damage_type_names = std::move(types.names);
}

void apply_session_message(const SessionEffects& effects, const std::vector<std::string>& damage_type_names,
                           GameMessage::DamageEvent& damage) {
    WorldState& world = effects.world;
    // Any known entity gets the time of its hurt; what follows is for the local player alone.
    if (auto found = world.entities.entities.find(damage.entity_id); found != world.entities.entities.end())
        found->second.hurt_at = entity_store_now(world.entities);
    if (world.entities.local_player_id != damage.entity_id) return;
    // Stays empty for an index outside the list, which then matches none of the names below and
    // leaves the general hurt sound. The view points into damage_type_names, so the list must not
    // change during this call.
    std::string_view type;
    if (damage.damage_type >= 0 && static_cast<size_t>(damage.damage_type) < damage_type_names.size())
        type = damage_type_names[static_cast<size_t>(damage.damage_type)];
    const char* event = "entity.player.hurt";
    if (type == "poking") event = "entity.player.hurt_sweet_berry_bush";
    else if (type == "burning") event = "entity.player.hurt_on_fire";
    else if (type == "drowning") event = "entity.player.hurt_drown";
    else if (type == "freezing") event = "entity.player.hurt_freeze";
    // Between 0.8 and 1.2.
    const float pitch = 1.0f + pitch_spread(effects) * 0.2f;
    sound_play_event(effects.sounds,
                     SoundRequest{event, local_player_position(world), 1.0f, pitch, sound_category::kPlayer});
    world.hurt_time = 10;
}
