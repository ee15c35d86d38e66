#include "client/world_buttons.h"

#include "client/game_state.h"

void world_left_press(GameState&, uint64_t) {}
void world_left_release(GameState& game) { game.input.attack_held = false; }
void world_right_press(GameState&, uint64_t) {}
void world_right_release(GameState& game) { game.input.use_started = false; }
void world_middle_press(GameState&) {}
void world_wheel(GameState&, float) {}
