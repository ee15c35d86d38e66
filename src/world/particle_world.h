// The game's world and block table behind the particle system's small block
// interface: collision boxes and water from the loaded columns, and block textures
// for block particles from the table.
#pragma once

#include <cstdint>
#include <optional>

#include "gamedata/block_state_table.h"
#include "world/particles.h"
#include "world/world.h"

// Reads the world (and its block table) for as long as the result is used.
ParticleWorld particle_world_of(const World& world);

// The block texture callback over a BlockStateTable given as the context: the
// state's particle layer with its tint colour (white for a tint byte of 64 or more);
// nothing for a state beyond the table's particle list or with layer 0.
std::optional<ParticleBlockTexture> particle_block_texture(const void* table, uint16_t state);

inline ParticleSpawnContext particle_spawn_context_of(const BlockStateTable& table) {
    return {&table, particle_block_texture};
}

// One tick against the world's blocks.
inline void particles_tick(ParticleSystem& system, const World& world, const ParticleSpawnContext& spawn) {
    particles_tick(system, particle_world_of(world), spawn);
}
