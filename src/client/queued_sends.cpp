#include "client/queued_sends.h"

#include "client/game_state.h"

void input_flush_queued_sends(GameState& game) { game.digging_actions.clear(); }
