// The game's side of a singleplayer world: starting the local server for a chosen or
// a new world, following its output on the title menu's progress screen, joining it
// as any server once it is ready, and letting it go once it has ended.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "menu/world_entry.h"
#include "singleplayer/server_config.h"

struct ProcessState;

inline constexpr const char* kWorldFailedTitle = "Kan de wereld niet openen";

// One frame's look at the held local server, run before the title menu's requests
// (a start that has finished becomes the held server, or its refusal's message):
// a server that ignored "stop" for more than 60 s is ended; each event updates the
// title menu (a Ready queues the connect to 127.0.0.1, carried out in the same frame);
// a server that has ended is let go. `in_game`: the connection has a world showing.
void local_world_step(ProcessState& process, bool in_game);

// Sets the world's start to work beside the frames: a still-held server is stopped
// first (up to 60 s so it can save), the world copied aside when `backup` asks, then
// the server started. The progress screen stays meanwhile; local_world_step takes the
// outcome, and a refusal shows "Kan de wereld niet openen" with the reason.
void start_local_world(ProcessState& process, const std::optional<WorldEntry>& world,
                       const std::optional<WorldCreateOptions>& create, bool backup);

// Asks the held server, if any, to stop, or one still starting to stop once it is
// there; true when either is held.
bool local_world_request_stop(ProcessState& process);

// Lets the held server go at the end of the run: "stop" once and up to 45 s for it
// to save, then it is ended. A start still at work is waited for and its server let
// go the same way.
void local_world_drop(ProcessState& process);

// The status line while the closed window waits for the server: "Server stoppen..."
// with the whole seconds left of the wait.
std::string local_world_stop_status(uint64_t seconds_left);

// The window was closed while the held server still runs: the 45 s that letting it go
// waits for its save are waited here, frame by frame, with the seconds left on the
// title menu's progress screen and the window's events taken (and let go), so the
// window keeps answering. A server still running after that is ended; the drop that
// follows then only sees it out. The connection's `in_game` goes false: only the title
// menu's screen is drawn from here on.
struct FrameIo;
void local_world_stop_frames(ProcessState& process, bool& in_game, FrameIo& io);
