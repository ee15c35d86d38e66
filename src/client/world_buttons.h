// The mouse buttons and the wheel when they act on the world: attacking and mining
// with the left button, using blocks, items and entities with the right one, picking
// a block with the middle one in creative, and the hotbar or the zoom with the wheel.
// The event routing calls these once no page, screen or menu has taken the event.
#pragma once

#include <cstdint>

struct GameState;

void world_left_press(GameState& game, uint64_t now_nanos);
void world_left_release(GameState& game);
void world_right_press(GameState& game, uint64_t now_nanos);
void world_right_release(GameState& game);
void world_middle_press(GameState& game);
void world_wheel(GameState& game, float notches);
