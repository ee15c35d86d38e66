// The launcher's housekeeping thread: four times a second it notices a closed app
// window and ends the launcher once nobody has used it for a while.
#pragma once

#include <chrono>

#include "launcher/state.h"

inline constexpr std::chrono::seconds kIdleWithWindow{120};
inline constexpr std::chrono::seconds kIdleWithoutWindow{15};

struct WatchOutcome {
    // Idle beyond the limit, no game, no task: the launcher may end now.
    bool end = false;
    // The app window's browser ended before the page was ever loaded (no display, a
    // browser that could not start its window): the user must be told where to go.
    bool window_ended_unused = false;
};

// One pass with the lock held: drops an app window whose browser has ended and says
// whether the launcher may end now.
WatchOutcome launcher_watch_pass(LauncherState& state, LauncherClock::time_point now);

// The console message for a window that ended before the page loaded.
std::string window_ended_message(uint16_t port, std::string_view token);

// Runs the passes for ever; removes "launcher.lock" and ends the process with exit
// code 0 when a pass says so.
[[noreturn]] void game_watch_thread(LauncherHandle shared);
