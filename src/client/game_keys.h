// The keys of the game layer once no page, screen or menu has taken them, the mouse
// look, and the F3+F4 game-mode switcher.
#pragma once

#include <array>
#include <cstdint>

#include "hud/hud_overlays.h"

struct FrameState;
struct GameOptions;
struct GameState;

// The switcher slot that shows a game mode (survival 1, creative 0, adventure 2, spectator 3).
uint8_t switcher_slot_of_mode(uint8_t mode);

// The mode the switcher opens on: the previous mode when the server reported one that
// differs from the current, else creative unless already creative, else survival.
uint8_t switcher_start_mode_of(const GameState& game);

// The pointer moved to the input's mouse position (window pixels) while the window is
// width x height: the open switcher hovers the slot under it.
void switcher_mouse_move(GameState& game, uint32_t width, uint32_t height);

// A key event the game layer takes (the chat, a container and the creative screen
// first get their turn). Needs state.game.
void game_key(FrameState& state, uint32_t code, bool down, uint64_t now_nanos);

// Turns the camera by a raw mouse motion in device counts. Motion that is not finite,
// or would make the angles so, is dropped whole.
void mouse_look(GameState& game, const GameOptions& options, float dx, float dy);
