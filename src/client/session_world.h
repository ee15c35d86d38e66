// The session's news about the world around the player as the game thread applies
// it: the weather, the server's sounds and the stops of sounds, the particle bursts,
// explosions, and the damage that makes the local player's hurt sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/game_message.h"
#include "world/particles.h"

struct ConnectionState;
struct ExplosionContext;
struct ProcessState;
struct SessionEffects;
struct WorldState;

void apply_session_message(WorldState& world, GameMessage::WeatherLevel& message);
void apply_session_message(ProcessState& process, GameMessage::SoundAt& message);
void apply_session_message(const SessionEffects& effects, GameMessage::EntitySound& message);
void apply_session_message(ProcessState& process, GameMessage::StopSound& message);
void apply_session_message(const SessionEffects& effects, GameMessage::Particles& message);
// The sound and the particle, then the addons' explosion hooks with `addons`, then the push.
void apply_session_message(const SessionEffects& effects, const ExplosionContext& addons,
                           GameMessage::Explosion& message);
void apply_session_message(ConnectionState& connection, GameMessage::DamageTypes& message);
// The damage type's name, by the connection's list, picks the local player's hurt sound.
void apply_session_message(const SessionEffects& effects, const std::vector<std::string>& damage_type_names,
                           GameMessage::DamageEvent& message);

// The mixer category of a server's sound source: the source itself when it is one of
// the eleven, else master.
uint8_t sound_category_of_source(int32_t source);

// One particle of a burst: where it appears and how it moves off.
struct BurstParticle {
    ParticleVec position{};
    ParticleVec velocity{};
};

// The particles of a server's burst, without spawning them: the pattern follows from
// the position and the count alone, so the same burst twice looks the same. Count 0
// gives one particle moving at offset times speed; otherwise at most 2000 (none for a
// negative count), spread around the position (mode 0) or inside the box towards
// +offset (any other mode; mode 2 also scales the speed).
std::vector<BurstParticle> particle_burst(const LevelParticles& burst);
