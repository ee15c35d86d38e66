// The session's own events as the game thread applies them: the player's status and
// attributes, the player inventory, the selected slot, and the acknowledgement that
// settles the blocks the client changed ahead of the server.
#pragma once

#include "net/session_events.h"

struct GameState;

// Events this does not know are dropped.
void apply_session_event(GameState& game, SessionEvent& event);
