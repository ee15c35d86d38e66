// The connection's life as the game thread sees it: connecting, leaving, cancelling,
// reconnecting, respawning and quitting, each with the resets that belong to it. Run
// once per frame after the input, before the game channel is drained.
//
// Every path that gives a connection up shuts its socket through the shutdown handle
// taken when its network thread started, so no abandoned session lingers on the
// server, whether or not play had begun.
#pragma once

#include <cstdint>
#include <string>

#include "client/ui_action.h"

struct GameState;
struct ProcessState;

// The interface actions that concern the connection (return to game, leave, quit,
// reconnect, respawn); setting actions are not handled here. False for Quit: the
// frame loop ends (the caller saves the options).
bool lifecycle_ui_action(GameState& game, UiAction action);

// Carries out the title menu's requests, oldest first; false for Quit (the requests
// after it are dropped).
bool lifecycle_menu_requests(GameState& game);

// A new connection in place of the current one.
void start_connection(GameState& game, const std::string& host, uint16_t port);

// The start-up connection: start_connection, and the title menu shows "{host}:{port}"
// as connecting.
void connect_at_start(GameState& game, const std::string& host, uint16_t port);

// What leaving and a lost connection do outside the records: the world map is saved,
// every sound stops and the renderer drops its chunks. The records themselves go with
// game_state_new_connection, which both call.
void clear_connection_state(GameState& game);

// Shuts the current connection's socket, drops its sending handles and puts a channel
// without a sender in place of the game channel, so nothing of it reaches the game.
void abandon_connection(GameState& game);

// Grabs or releases the mouse, through the window when there is one.
void game_grab_mouse(ProcessState& process, bool grab);
