// Spawning one particle of a Minecraft particle type by its name ("flame", "dust",
// "block" ...). Each name belongs to a family that fixes its sprite, motion, colour,
// size and lifetime; a name of no family that has sprites gets a plain particle.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "net/particle.h"
#include "world/particles.h"

// A random frame of a type's sprite set (nothing when the set is missing or empty),
// and a copy of the set's frames (empty when missing).
std::optional<uint16_t> particles_random_sprite(ParticleSystem& system, std::string_view type);
std::vector<uint16_t> particles_sprite_frames(const ParticleSystem& system, std::string_view type);

// Creates at most one particle; nothing when the family's sprite, item or block
// texture is missing or the name is unknown and has no sprites.
void particles_spawn_named(ParticleSystem& system, std::string_view name, const ParticleOptions& options,
                           const ParticleVec& pos, const ParticleVec& velocity, const ParticleSpawnContext& spawn);
