// Starting the game for a client and the active account, and what happens when it
// ends: the play time counted, and a notice with the log's last line when it failed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "launcher/state.h"

// The game's log is read from its end only: a crash that left a huge log must not cost
// the watcher much, and the line wanted is the last.
inline constexpr size_t kGameLogTail = 64 * 1024;

// "/api/play" (the caller holds the lock; the server text is already trimmed). On an
// error no game was started.
Result<void> launcher_play(LauncherState& state, std::string_view client_id, std::string_view server);

// "/api/stop": ends the running game; its end then counts as asked for.
void launcher_stop_game(LauncherState& state);

// The end of a setup run, with the lock held: the data checked again, the task ended,
// and the waiting play request carried out or dropped.
void launcher_setup_ended(LauncherState& state, bool run_ok);

// One look at the running game (with the lock held): when it has ended, its play time
// goes to its client and the store is saved; a failure posts a notice.
void launcher_watch_game(LauncherState& state, LauncherClock::time_point now);

// The last line of a log that holds more than blanks, its own blanks kept; "geen
// logboek" when there is none.
std::string game_log_last_line(std::string_view log);
