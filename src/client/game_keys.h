// The keys of the game layer once no page, screen or menu has taken them (the F3
// combinations among them; the switcher F3+F4 opens is client/switcher_input.h), and
// the mouse look.
#pragma once

#include <cstdint>

struct FrameState;
struct GameOptions;
struct ProcessState;

// A key event the game layer takes (the chat, a container and the creative screen
// first get their turn). Needs state.game.
void game_key(FrameState& state, uint32_t code, bool down, uint64_t now_nanos);

// Turns the camera by a raw mouse motion in device counts. Motion that is not finite,
// or would make the angles so, is dropped whole.
void mouse_look(ProcessState& process, const GameOptions& options, float dx, float dy);
