#include "launcher/watcher.h"

#include <cstdlib>
#include <thread>

#include "launcher/play.h"
#include "launcher/router.h"
#include "launcher/source_update.h"
#include "platform/console.h"
#include "platform/files.h"

WatchOutcome launcher_watch_pass(LauncherState& state, LauncherClock::time_point now) {
    WatchOutcome out;
    launcher_watch_game(state, now);
    if (state.app_window) {
        Result<std::optional<int>> ended = process_try_wait(*state.app_window);
        if (ended && ended->has_value()) {
            state.app_window.reset();
            if (!state.request_seen && !state.window_ended_unused) {
                // The window is gone as if closed: the short limit holds, counted from
                // now, so the printed address is there to be opened for that long.
                state.window_ended_unused = true;
                state.last_request = now;
                out.window_ended_unused = true;
            }
        }
    }
    // Until the first request the long limit holds even without a window to watch:
    // a browser started through the desktop's opener cannot be watched, and a user
    // without any browser is given time to open the printed address by hand. A
    // window that was there and ended counts as closed.
    const bool waiting_for_first = !state.request_seen && !state.window_ended_unused;
    const auto limit = state.app_window || waiting_for_first ? kIdleWithWindow : kIdleWithoutWindow;
    out.end = now - state.last_request > limit && !state.game && (!state.task || state.task->done);
    return out;
}

std::string window_ended_message(uint16_t port, std::string_view token) {
    return "Het launchervenster is gesloten voordat de pagina geladen was (is er een beeldscherm?). Open dit adres "
           "in je browser: " + launcher_page_address(port, token) + "\nZonder verzoek stopt de launcher over " +
           std::to_string(kIdleWithoutWindow.count()) + " seconden.\n";
}

void game_watch_thread(LauncherHandle shared) {
    // A launcher left open for days still learns of a new version: about once a minute
    // the update server is asked again (never while a check is still running).
    constexpr unsigned kPassesPerUpdateCheck = 240;
    for (unsigned pass = 1;; ++pass) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        std::lock_guard lock(shared->mutex);
        LauncherState& state = shared->state;
        if (pass % kPassesPerUpdateCheck == 0) launcher_check_source_version(state);
        const WatchOutcome outcome = launcher_watch_pass(state, LauncherClock::now());
        if (outcome.window_ended_unused)
            console_write(ConsoleStream::Out, window_ended_message(state.port, state.token));
        if (outcome.end) {
            path_remove_quietly(state.lock_path);
            if (state.forwarder) path_remove_quietly(*state.forwarder);
            std::_Exit(0);
        }
    }
}
