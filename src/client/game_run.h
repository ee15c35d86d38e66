// The game client's main function: the window and its OpenGL context, the start-up
// log, the frame loop until the window is closed or the player quits, the shutdown.
#pragma once

#include <optional>
#include <string>

#include "base/error.h"
#include "net/ping.h"

// Runs on the calling thread, which becomes the game thread. Errors are the start-up
// failures, before any thread has started; closing the window is success.
Result<void> game_run(const std::optional<ServerAddress>& server, const std::string& name);

// The number of chunk mesh workers for a processor count: 1 below 3, else the count
// less 2, at most 8.
unsigned mesh_worker_count(unsigned processors);
