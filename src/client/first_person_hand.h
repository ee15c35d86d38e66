// The first-person hand of a frame, from the game state: whether it shows, the pose
// the tick's hand and walk values give at the frame's fraction (client/hand_motion.h),
// the item the hand holds, the player's skin and the light at the camera.
#pragma once

#include <cstdint>
#include <optional>

#include "client/game_state.h"
#include "render/hand_render.h"
#include "render/world_renderer.h"

// Only in first person, in a world the player has spawned in, outside spectator mode
// and out of bed.
bool first_person_hand_shown(const GameState& game);

// What hand_render takes this frame. The light comes from the renderer's lightmap,
// so it is read after the world pass.
HandFrame first_person_hand_frame(GameState& game, const WorldRenderer& renderer, float partial_tick,
                                  bool view_bobbing, uint32_t width, uint32_t height);
