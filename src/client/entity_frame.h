// The frame's entity step, between the ticks and the world pass, after the skin
// intake: the entity store advances its drawn positions, the local player's own record follows the simulated
// player, the entity pass turns every entity in view into the world renderer's
// entity vertices, and the items they drop, hold or carry are meshed right after it.
// New texture layers reach the GPU in the same frame.
#pragma once

#include <cstdint>

#include "client/game_state.h"
#include "render/world_pass.h"
#include "render/world_renderer.h"

// The local player's UUID, by its name in the player list; the nil UUID until listed.
Uuid local_player_uuid(const GameState& game);

// Sends the whole entity texture array to the model program's texture, first capping
// the array at what the driver can hold.
void entity_textures_upload(WorldRenderer& renderer, EntityTextures& textures);

// The vertical field of view the entity culling uses: wider than the view so that
// entities at the edge do not pop while the field of view changes.
float entity_cull_fov(float fov_degrees);

// Downloaded skins and capes reach the array before the pass samples it, in one upload
// however many arrived.
void entity_skin_intake(GameState& game, WorldRenderer& renderer);

void entity_frame_step(GameState& game, WorldRenderer& renderer, const FrameCamera& camera, float partial_tick,
                       float frame_delta, uint32_t width, uint32_t height);
