// The game's side of the dragon fight: the tick's requests played and spawned, the
// explosions, the frame's advance with its shake, sky tint, screen grading and world
// effects, and the cards and boss-bar extras of the interface.
#pragma once

#include <cstdint>

#include "client/game_state.h"
#include "render/world_renderer.h"
#include "ui/draw_list.h"

// In the 20 Hz tick, after the entities moved; outside the End or with the addon off
// it still runs, so the sounds go on and the effects wind down.
void dragonfight_tick_step(GameState& game);

// Every explosion the server reports.
void dragonfight_explosion_step(GameState& game, const Vec3d& centre);

// Once a frame after the camera: the levels decay and the boss bar's extras follow.
void dragonfight_frame_step(GameState& game, float frame_delta);

// The view matrix shaken (the rotation on the left), the sky and fog tinted, and the
// effect triangles appended relative to the camera block. Only in a world.
void dragonfight_shake_view(const GameState& game, Mat4& view);
void dragonfight_tint_sky(const GameState& game, EnvironmentAttributes& attributes);
void dragonfight_append_effects(const GameState& game, WorldRenderer& renderer, const FrameCamera& camera);
// The screen grading over the finished world.
void dragonfight_post_process(const GameState& game, WorldRenderer& renderer, uint32_t width, uint32_t height);

// The result and title cards over the HUD, while no menu or container screen is open.
void dragonfight_draw_cards(const GameState& game, UiDrawList& list, uint32_t width, uint32_t height);

// The auto-GG step of a server chat line: a detected match end answered when allowed.
void autogg_chat_line(GameState& game, std::string_view line);
