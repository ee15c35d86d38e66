// Spawning one particle of a Minecraft particle type by its name ("flame", "dust",
// "block" ...). Each name belongs to a family that fixes its sprite, motion, colour,
// size and lifetime; a name of no family that has sprites gets a plain particle.
#pragma once

#include <string_view>

#include "net/particle.h"
#include "world/particles.h"

// Creates at most one particle; nothing when the family's sprite, item or block
// texture is missing or the name is unknown and has no sprites.
void particles_spawn_named(ParticleSystem& system, std::string_view name, const ParticleOptions& options,
                           const Vec3d& pos, const Vec3d& velocity, const ParticleSpawnContext& spawn);
