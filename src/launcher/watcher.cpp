#include "launcher/watcher.h"

#include <cstdlib>
#include <thread>

#include "platform/files.h"

bool launcher_watch_pass(LauncherState& state, LauncherClock::time_point now) {
    if (state.app_window) {
        Result<std::optional<int>> ended = process_try_wait(*state.app_window);
        if (ended && ended->has_value()) state.app_window.reset();
    }
    // Until the first request the long limit holds even without a window to watch:
    // a browser started through the desktop's opener cannot be watched, and a user
    // without any browser is given time to open the printed address by hand.
    const auto limit = state.app_window || !state.request_seen ? kIdleWithWindow : kIdleWithoutWindow;
    const bool idle = now - state.last_request > limit;
    return idle && !state.game;
}

void game_watch_thread(LauncherHandle shared) {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        std::lock_guard lock(shared->mutex);
        if (launcher_watch_pass(shared->state, LauncherClock::now())) {
            path_remove_quietly(shared->state.lock_path);
            if (shared->state.forwarder) path_remove_quietly(*shared->state.forwarder);
            std::_Exit(0);
        }
    }
}
