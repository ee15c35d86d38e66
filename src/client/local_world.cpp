#include "client/local_world.h"

#include <utility>

#include "client/game_log.h"
#include "foundation/shared_settings.h"

namespace {

constexpr uint64_t kRestartWaitSeconds = 60;

void release_server(GameState& game) {
    if (!game.local_server) return;
    local_server_drop(*game.local_server);
    game.local_server.reset();
    singleplayer_active = false;
}

void apply_event(GameState& game, const LocalServerEvent& event) {
    TitleMenu& menu = game.title_menu;
    switch (event.kind) {
        case LocalServerEvent::Kind::Progress:
            if (auto* progress = menu.screen.get<MenuScreen::Progress>()) progress->status = event.text;
            break;
        case LocalServerEvent::Kind::Ready:
            // A start the player already cancelled must not be joined after all.
            if (!game.in_game && menu.screen.is<MenuScreen::Progress>() && !game.local_server->stop_requested_at)
                game.menu_requests.push_back(MenuRequest{MenuRequest::Connect{"127.0.0.1:" + std::to_string(event.port)}});
            break;
        case LocalServerEvent::Kind::Failed:
            // In a world the lost connection tells the player through the game channel.
            if (!game.in_game) menu.screen = MenuScreen{MenuScreen::Message{kWorldFailedTitle, event.text}};
            break;
        case LocalServerEvent::Kind::Stopped:
            if (menu.screen.is<MenuScreen::Progress>()) {
                worlds_list_load(menu);
                menu.screen = MenuScreen{MenuScreen::WorldSelect{}};
            }
            break;
    }
    game.ui_dirty = true;
}

}  // namespace

void local_world_step(GameState& game) {
    if (!game.local_server) return;
    LocalServer& server = *game.local_server;
    local_server_kill_if_overdue(server);
    // Read before polling: the last event is sent before the flag is set, so once the
    // flag was seen this poll cannot leave an event behind in the dropped handle.
    const bool exited = local_server_exited(server);
    for (const LocalServerEvent& event : local_server_poll_events(server)) apply_event(game, event);
    if (exited) release_server(game);
}

void start_local_world(GameState& game, const std::optional<WorldEntry>& world,
                       const std::optional<WorldCreateOptions>& create) {
    if (game.local_server) {
        local_server_stop_wait(*game.local_server, kRestartWaitSeconds);
        release_server(game);
    }
    Result<LocalServer> started =
        local_server_start(world, create, game.player_name, view_distance_setting.load());
    if (!started) {
        game.title_menu.screen = MenuScreen{MenuScreen::Message{kWorldFailedTitle, started.error().message}};
        return;
    }
    LocalServer& server = game.local_server.emplace(std::move(started).value());
    game_log_line("Singleplayer: " + server.world.name + " (poort " + std::to_string(server.port) + ")");
    game.status_line = "Singleplayer: " + server.world.name;
    singleplayer_active = true;
}

bool local_world_request_stop(GameState& game) {
    if (!game.local_server) return false;
    local_server_request_stop(*game.local_server);
    return true;
}

void local_world_drop(GameState& game) { release_server(game); }
