// The game channel, drained once per frame: every message the network thread sent is
// applied completely, in order, until the channel is empty or has no sender left.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "client/game_message.h"

struct GameState;

// Takes and applies every waiting message; never blocks. Returns how many it applied.
size_t drain_game_events(GameState& game);

// One message's effect on the game state.
void apply_game_message(GameState& game, GameMessage message);

// "Some((lowest, height))" or "None".
std::string world_range_text(const std::optional<DimensionHeight>& range);
