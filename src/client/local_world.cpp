/*
 * Runs a singleplayer world's server from the game's side, one look per frame. start_local_world
 * sets a launch to work, local_world_step later turns its outcome into the held server or a
 * message, then applies the server's events to the title menu until the server has exited.
 * ProcessState carries both handles, and the code here keeps at most one of them filled: a held
 * server moves into the launch request, and the launch is cleared before its server is adopted.
 * Stopping is only a request, so the handle stays until the exit is seen, except at the end of the
 * run, where it is waited for.
 */
#include "client/local_world.h"

#include <utility>

#include "client/frame_loop.h"
#include "client/game_log.h"
#include "client/game_state.h"
#include "menu/in_game_menu.h"
#include "platform/files.h"
#include "menu/title_menu.h"
#include "singleplayer/local_server.h"
#include "singleplayer/local_server_launch.h"

namespace {

void release_server(ProcessState& process) {
    if (!process.local_server) return;
    local_server_drop(*process.local_server);
    process.local_server.reset();
}

// Needs the title menu and a held server, as the Ready case reads the server's stop request.
void apply_event(ProcessState& process, bool in_game, const LocalServerEvent& event) {
    TitleMenu& menu = *process.title_menu;
    switch (event.kind) {
        case LocalServerEvent::Kind::Progress:
            // The text is dropped when the player has moved to another screen, so a late line
            // can't bring the progress screen back.
            if (auto* progress = menu.screen.get<MenuScreen::Progress>()) progress->status = event.text;
            break;
        case LocalServerEvent::Kind::Ready:
            // A start the player already cancelled must not be joined after all.
            if (!in_game && menu.screen.is<MenuScreen::Progress>() && !process.local_server->stop_requested_at)
                menu_request_queue(process.menu_requests,
                                   MenuRequest{MenuRequest::Connect{"127.0.0.1:" + std::to_string(event.port)}});
            break;
        case LocalServerEvent::Kind::Failed:
            // In a world the lost connection tells the player through the game channel.
            if (!in_game)
                title_menu_set_screen(menu, MenuScreen{MenuScreen::Message{kWorldFailedTitle, event.text}});
            break;
        case LocalServerEvent::Kind::Stopped:
            // Only a progress screen gives way to the world list. After a Failed event its message
            // is showing instead, and it stays for the player to read.
            if (menu.screen.is<MenuScreen::Progress>()) {
                worlds_list_load(menu);
                title_menu_set_screen(menu, MenuScreen{MenuScreen::WorldSelect{}});
            }
            break;
    }
}

// Turns a finished launch into the held server or into a screen. The skipped paths are logged
// first because a refused start can carry them too.
void adopt_launch(ProcessState& process, LocalServerLaunchOutcome outcome, bool cancelled) {
    for (const std::filesystem::path& skipped : outcome.skipped_in_backup)
        game_log_line("Reservekopie: overgeslagen (geen gewoon bestand of map): " + path_to_utf8(skipped));
    TitleMenu& menu = *process.title_menu;
    if (!outcome.server) {
        // A player who cancelled gets the world list rather than an error about a start no longer
        // wanted.
        if (cancelled) {
            worlds_list_load(menu);
            title_menu_set_screen(menu, MenuScreen{MenuScreen::WorldSelect{}});
        } else {
            title_menu_set_screen(menu,
                                  MenuScreen{MenuScreen::Message{kWorldFailedTitle, outcome.server.error().message}});
        }
        return;
    }
    LocalServer& server = process.local_server.emplace(std::move(outcome.server).value());
    game_log_line("Singleplayer: " + server.world.name + " (poort " + std::to_string(server.port) + ")");
    process.status_line = "Singleplayer: " + server.world.name;
    // Left while it was starting: it saves and stops, and its Stopped brings the world list.
    if (cancelled) local_server_request_stop(server);
}

void take_launch_outcome(ProcessState& process) {
    if (!process.local_server_launch) return;
    std::optional<LocalServerLaunchOutcome> outcome = local_server_launch_poll(*process.local_server_launch);
    if (!outcome) return;
    // The flag lives in the launch itself, so it has to be read before the reset.
    const bool cancelled = process.local_server_launch->cancelled;
    process.local_server_launch.reset();
    adopt_launch(process, std::move(*outcome), cancelled);
}

}  // namespace

void local_world_step(ProcessState& process, bool in_game) {
    // Done first, so that a server that has just come up is already polled in this same call.
    take_launch_outcome(process);
    if (!process.local_server) return;
    LocalServer& server = *process.local_server;
    local_server_kill_if_overdue(server);
    // Read before polling: the last event is sent before the flag is set, so once the
    // flag was seen this poll cannot leave an event behind in the dropped handle.
    const bool exited = local_server_exited(server);
    for (const LocalServerEvent& event : local_server_poll_events(server)) apply_event(process, in_game, event);
    // Let go only after the events are applied, since they still look at the held server.
    if (exited) release_server(process);
}

void start_local_world(ProcessState& process, const std::optional<WorldEntry>& world,
                       const std::optional<WorldCreateOptions>& create, bool backup) {
    // The menu offers no second start while one is at work: its progress screen stays
    // until this one has ended.
    if (process.local_server_launch) return;
    LocalServerLaunchRequest request;
    if (process.local_server) {
        request.previous = std::move(*process.local_server);
        // Moving the server out leaves the optional filled with an emptied handle; without the
        // reset later calls would take it for a held server.
        process.local_server.reset();
    }
    request.world = world;
    request.create = create;
    request.backup = backup;
    request.player_name = process.player_name;
    request.render_distance = process.view_distance;
    process.local_server_launch = local_server_launch(std::move(request));
}

bool local_world_request_stop(ProcessState& process) {
    if (process.local_server_launch) {
        // Nothing is stopped yet: adopt_launch reads the flag once the launch has finished and
        // then asks the new server to stop.
        process.local_server_launch->cancelled = true;
        return true;
    }
    if (!process.local_server) return false;
    local_server_request_stop(*process.local_server);
    return true;
}

// Blocks until a launch at work has finished. Its outcome is discarded, so the screens and the log
// see nothing of it.
void local_world_drop(ProcessState& process) {
    if (process.local_server_launch) {
        // A server that came up is stopped again (and saves) as its handle goes.
        (void)local_server_launch_wait(*process.local_server_launch);
        process.local_server_launch.reset();
    }
    release_server(process);
}

std::string local_world_stop_status(uint64_t seconds_left) {
    return "Server stoppen... (nog " + std::to_string(seconds_left) + " s)";
}

void local_world_stop_frames(ProcessState& process, bool& in_game, FrameIo& io) {
    // A launch still at work isn't waited for here; local_world_drop does that.
    if (!process.local_server || local_server_exited(*process.local_server)) return;
    constexpr uint64_t kWaitMillis = 45'000;
    constexpr uint32_t kFrameMillis = 50;
    LocalServer& server = *process.local_server;
    local_server_request_stop(server);
    // Only the title menu's screen is drawn from here on.
    in_game = false;
    // Replaces whatever in-game menu was open with a fresh one.
    process.in_game_menu = std::make_unique<InGameMenu>();
    const uint64_t start = server.clock.now_millis();
    std::vector<WindowEvent> events;
    while (!local_server_exited(server)) {
        const uint64_t waited = server.clock.now_millis() - start;
        if (waited >= kWaitMillis) {
            // The whole wait has been spent in this loop, so no further milliseconds are granted.
            local_server_stop_wait(server, 0);
            break;
        }
        // Rounds up to whole seconds: 45,000 ms left shows 45, and 500 ms left gives 1499 / 1000 =
        // 1. The status therefore never reads 0 while the loop still waits.
        title_menu_set_screen(*process.title_menu, MenuScreen{MenuScreen::Progress{
                                                    "Wereld opslaan", local_world_stop_status((kWaitMillis - waited + 999) / 1000)}});
        events.clear();
        // The events are taken only to keep the window answering; the next round clears them
        // unread.
        if (io.pump_events) io.pump_events(events);
        const auto [width, height] = io.client_size ? io.client_size() : std::pair<uint32_t, uint32_t>{0, 0};
        if (io.draw_title_backdrop) io.draw_title_backdrop(width, height);
        if (io.present) io.present();
        // Keeps the loop from spinning: at most about 20 rounds a second, with the exit noticed
        // within roughly one of them.
        server.clock.sleep_millis(kFrameMillis);
    }
}
