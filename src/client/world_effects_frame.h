// The world's own effects for one frame: the particles as billboards and the rain and
// snow around the camera, both built from the game state into the world renderer's
// lists before the world pass draws them.
#pragma once

#include <cstdint>
#include <span>

#include "net/biome.h"
#include "render/world_pass.h"
#include "render/world_renderer.h"
#include "world/world.h"

struct ParticleSystem;

// What falls on a block of the world: the precipitation of the server's biome there at
// that height.
uint8_t world_weather_kind(std::span<const BiomeEntry> biomes, const World& world, int32_t x, int32_t y, int32_t z);

// What the frame's particles and weather are built from.
struct WorldEffectsSources {
    const World& world;
    const ParticleSystem& particles;
    std::span<const BiomeEntry> biomes;  // the server's, for what falls where
    double animation_ticks = 0;          // the clock the rain draws its columns from
    float rain_level = 0;
    bool spawned = false;       // the player has been placed in the world
    bool has_skylight = false;  // the dimension has a sky to fall from
};

// Fills the renderer's particle and weather lists for the camera. The weather falls
// only once the player has been placed in the world.
void world_effects_frame(WorldRenderer& renderer, const WorldEffectsSources& sources, const FrameCamera& camera,
                         float partial_tick);
