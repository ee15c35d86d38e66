// The launcher's housekeeping thread: four times a second it notices a closed app
// window and ends the launcher once nobody has used it for a while.
#pragma once

#include <chrono>

#include "launcher/state.h"

inline constexpr std::chrono::seconds kIdleWithWindow{120};
inline constexpr std::chrono::seconds kIdleWithoutWindow{15};

// One pass with the lock held: drops an app window whose browser has ended and says
// whether the launcher may end now (idle beyond its limit, no game, no task).
bool launcher_watch_pass(LauncherState& state, LauncherClock::time_point now);

// Runs the passes for ever; removes "launcher.lock" and ends the process with exit
// code 0 when a pass says so.
[[noreturn]] void game_watch_thread(LauncherHandle shared);
