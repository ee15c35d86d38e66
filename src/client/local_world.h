// The game's side of a singleplayer world: starting the local server for a chosen or
// a new world, following its output on the title menu's progress screen, joining it
// as any server once it is ready, and letting it go once it has ended.
#pragma once

#include <optional>

#include "client/game_state.h"
#include "menu/world_entry.h"
#include "singleplayer/server_config.h"

inline constexpr const char* kWorldFailedTitle = "Kan de wereld niet openen";

// One frame's look at the held local server, run before the title menu's requests:
// a server that ignored "stop" for more than 60 s is ended; each event updates the
// title menu (a Ready queues the connect to 127.0.0.1, carried out in the same frame);
// a server that has ended is let go.
void local_world_step(GameState& game);

// Stops a still-held server first (waiting up to 60 s so it can save), then starts
// the world; a refusal shows "Kan de wereld niet openen" with the reason.
void start_local_world(GameState& game, const std::optional<WorldEntry>& world,
                       const std::optional<WorldCreateOptions>& create);

// Asks the held server, if any, to stop; true when one is held.
bool local_world_request_stop(GameState& game);

// Lets the held server go at the end of the run: "stop" once and up to 45 s for it
// to save, then it is ended.
void local_world_drop(GameState& game);
