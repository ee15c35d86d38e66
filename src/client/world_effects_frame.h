// The world's own effects for one frame: the particles as billboards and the rain and
// snow around the camera, both built from the game state into the world renderer's
// lists before the world pass draws them.
#pragma once

#include "client/game_state.h"
#include "render/world_pass.h"
#include "render/world_renderer.h"

// What falls on a block in the game's world: the biome's precipitation at that height.
uint8_t world_weather_kind(const GameState& game, int32_t x, int32_t y, int32_t z);

// Fills the renderer's particle and weather lists for the camera. The weather falls
// only once the player has been placed in the world.
void world_effects_frame(WorldRenderer& renderer, const GameState& game, const FrameCamera& camera,
                         float partial_tick);
