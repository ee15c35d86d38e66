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

struct GameState;

// What falls on a block of the world: the precipitation of the server's biome there at
// that height.
uint8_t world_weather_kind(std::span<const BiomeEntry> biomes, const World& world, int32_t x, int32_t y, int32_t z);

// Fills the renderer's particle and weather lists for the camera. The weather falls
// only once the player has been placed in the world.
void world_effects_frame(WorldRenderer& renderer, const GameState& game, const FrameCamera& camera,
                         float partial_tick);
