// The chat addon's "chat.copy": a press on a line of the open chat copies it; a press
// beside every line is taken and does nothing. False with the setting off.
#pragma once

struct FrameState;
struct GameState;

bool addon_chat_copy_press(FrameState& state, GameState& game);
