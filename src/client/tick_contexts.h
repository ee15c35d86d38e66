// The tick's side of the game contexts (client/game_contexts.h): the small records
// the tick and the queued sends hand the block effects and the walk, without the
// frame steps' renderer headers.
#pragma once

#include "client/block_effects.h"
#include "client/local_player_step.h"

struct GameState;

BlockEffects block_effects_of(GameState& game);
WalkContext walk_context_of(GameState& game);
