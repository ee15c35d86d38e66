// The open container screen's share of the window events: presses start clicks and
// drags over the slots, moves grow a drag, releases end it, and the keys swap, drop
// and close. What the clicks want sent waits in the frame's click queue.
#pragma once

#include <cstdint>

struct GameState;

// A press of button 0 left, 1 right, 2 middle, in a window of width x height pixels.
void container_press(GameState& game, uint32_t width, uint32_t height, uint8_t button, uint64_t at_nanos);
// True when the release ended a drag over slots.
bool container_release(GameState& game, uint64_t at_nanos);
// A left release; true when it let go of the trade list's scroller.
bool container_left_release(GameState& game);
// A wheel turn in notches over the screen: a villager's trade list scrolls.
void container_wheel(GameState& game, float notches);
void container_mouse_move(GameState& game, uint32_t width, uint32_t height);
// A typed character: true when the recipe book's search took it.
bool container_char(GameState& game, char32_t c);
// A key press with a screen open (releases do nothing there).
void container_key(GameState& game, uint32_t width, uint32_t height, uint32_t virtual_key);
