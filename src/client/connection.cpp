#include "client/connection.h"

#include <utility>

#include "client/game_log.h"
#include "client/game_state.h"
#include "client/input_contexts.h"
#include "client/local_world.h"
#include "net/ping.h"
#include "net/play_send.h"
#include "menu/in_game_menu.h"
#include "menu/title_menu.h"
#include "client/addon_contexts.h"
#include "render/chunk_mesh_sink.h"

namespace {

constexpr const char* kConnectFailedTitle = "Kan geen verbinding maken met de server";

std::string address_text(const std::string& host, uint16_t port) { return host + ":" + std::to_string(port); }

// Shuts the old socket and drops the handles, but keeps the channel.
void shut_current(ConnectionState& connection) {
    if (connection.connection) connection_shutdown_now(*connection.connection);
    if (connection.play_sender) conn_shutdown(play_sender_of(*connection.play_sender));
    connection.connection.reset();
    connection.play_sender.reset();
}

// The new connection's network thread: its channel becomes the run's game channel.
void replace_events(ProcessState& process, ConnectionState& connection, const std::string& host, uint16_t port) {
    StartedSession started = process.start_session
                                 ? process.start_session(host, port, process.player_name)
                                 : session_thread_start(host, port, process.player_name, process.view_distance);
    process.game_events = std::move(started.game_events);
    connection.connection = std::move(started.shutdown);
}

void leave(GameState& game) {
    abandon_connection(game);
    clear_connection_state(game);
    game_log_line("Server verlaten.");
    *game.in_game_menu = {};
    // A local world saves while the frames go on; its Stopped event brings the world list.
    if (local_world_request_stop(game)) {
        title_menu_set_screen(*game.title_menu, MenuScreen{MenuScreen::Progress{"Wereld opslaan", "Opslaan..."}});
    } else {
        title_menu_set_screen(*game.title_menu, MenuScreen{MenuScreen::Multiplayer{}});
    }
    game_grab_mouse(game, false);
}

void reconnect(GameState& game) {
    game.renderer->clear_chunks();
    // Dropping the handles alone would leave the old session running on the server.
    shut_current(game);
    game_state_new_connection(game);
    game.window_title_extra.clear();
    if (game.last_server) {
        const ServerAddressPair server = *game.last_server;
        replace_events(game, game, server.host, server.port);
        game_log_line("Opnieuw verbinden met " + address_text(server.host, server.port) + " ...");
    }
    *game.in_game_menu = {};
    game_grab_mouse(game, true);
}

}  // namespace

void game_grab_mouse(ProcessState& process, bool grab) { pointer_grab_set(pointer_grab_of(process), grab); }

void abandon_connection(GameState& game) {
    shut_current(game);
    game_state_new_connection(game);
    auto [sender, receiver] = channel_new<GameMessage>();
    game.game_events = std::move(receiver);
}

void clear_connection_state(GameState& game) {
    addon_run_world_left(game, addon_hooks().world_left);
    sound_stop_all(game.sounds);
    game.renderer->clear_chunks();
}

void start_connection(GameState& game, const std::string& host, uint16_t port) {
    game.renderer->clear_chunks();
    // The old session must end on the server too, not only lose its receiver here.
    shut_current(game);
    game_state_new_connection(game);
    replace_events(game, game, host, port);
    game_log_line("Verbinden met " + address_text(host, port) + " als " + game.player_name + " ...");
    // A local world keeps the status its start gave it.
    if (!game.local_server) game.status_line = "Verbonden met " + address_text(host, port) + " als " + game.player_name;
    game.last_server = ServerAddressPair{host, port};
}

void connect_at_start(GameState& game, const std::string& host, uint16_t port) {
    start_connection(game, host, port);
    title_menu_set_screen(*game.title_menu, MenuScreen{MenuScreen::Connecting{address_text(host, port)}});
}

bool lifecycle_ui_action(GameState& game, UiAction action) {
    switch (action.code) {
        case UiAction::kReturnToGame:
            game_grab_mouse(game, true);
            break;
        case UiAction::kLeave:
            leave(game);
            break;
        case UiAction::kQuit:
            abandon_connection(game);
            return false;
        case UiAction::kReconnect:
            reconnect(game);
            break;
        case UiAction::kRespawn:
            if (game.play_sender) (void)send_respawn(play_sender_of(*game.play_sender));
            game_grab_mouse(game, true);
            break;
        default:
            return true;
    }
    return true;
}

bool lifecycle_menu_requests(GameState& game) {
    std::vector<MenuRequest> requests;
    requests.swap(game.menu_requests);
    for (MenuRequest& request : requests) {
        if (auto* connect = std::get_if<MenuRequest::Connect>(&request.value)) {
            Result<ServerAddress> address = parse_server_address(connect->address);
            if (!address) {
                title_menu_set_screen(*game.title_menu,
                                      MenuScreen{MenuScreen::Message{kConnectFailedTitle, address.error().message}});
            } else {
                start_connection(game, address->host, address->port);
            }
        } else if (std::holds_alternative<MenuRequest::CancelConnect>(request.value)) {
            abandon_connection(game);
        } else if (auto* open = std::get_if<MenuRequest::OpenWorld>(&request.value)) {
            start_local_world(game, open->world, std::nullopt, open->backup);
        } else if (auto* create = std::get_if<MenuRequest::CreateWorld>(&request.value)) {
            start_local_world(game, std::nullopt, create->settings, false);
        } else if (std::holds_alternative<MenuRequest::StopLocalServer>(request.value)) {
            abandon_connection(game);
            // A held server's Stopped event brings the world list once it has saved.
            if (!local_world_request_stop(game))
                title_menu_set_screen(*game.title_menu, MenuScreen{MenuScreen::WorldSelect{}});
        } else if (std::holds_alternative<MenuRequest::Options>(request.value)) {
            game.in_game_menu->page = InGamePage::Options;
            game.in_game_menu->options_from_title = true;
            game.in_game_menu->held_slider = kNoSlider;
            game.in_game_menu->scroll = 0;
        } else {
            abandon_connection(game);
            return false;
        }
    }
    // A lost connection's reason stays in the window title while its message shows; once
    // the player is back on another menu screen ("Terug") it would name a past session.
    if (!game.in_game && !game.title_menu->screen.is<MenuScreen::Message>()) game.window_title_extra.clear();
    return true;
}
