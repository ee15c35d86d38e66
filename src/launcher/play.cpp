#include "launcher/play.h"

#include "base/terminal_text.h"
#include "gamedata/check_data.h"
#include "launcher/clients.h"
#include "launcher/ms_signin.h"
#include "launcher/setup_task.h"
#include "menu/server_list.h"
#include "net/ping.h"
#include "platform/files.h"
#include "platform/private_files.h"

namespace {

constexpr std::string_view kTokenVariable = "ZARN_ACCESS_TOKEN";
constexpr std::string_view kUuidVariable = "ZARN_PLAYER_UUID";

// The launcher's server list as the game's "servers.json", unless the game already has
// its own: the game keeps that list itself from its first start on.
void seed_server_list(const LauncherState& state, const std::filesystem::path& folder) {
    const std::filesystem::path list = folder / "servers.json";
    if (is_file(list)) return;
    std::vector<ServerListEntry> entries;
    entries.reserve(state.store.servers.size());
    for (const ServerEntry& s : state.store.servers) entries.push_back(ServerListEntry{s.name, s.address});
    (void)server_list_save(list, entries);
}

struct Player {
    std::string name;
    std::optional<std::pair<std::string, std::string>> session;  // access token, profile id
};

}  // namespace

Result<void> launcher_play(LauncherState& state, std::string_view client_id, std::string_view server) {
    const Account* account = effective_account(state.store);
    if (!account) return other_error("Log eerst in");
    if (!store_find_client(state.store.clients, client_id)) return other_error("Kies eerst een client");
    if (state.game) return other_error("Zarn draait al");
    if (!server.empty()) {
        if (Result<ServerAddress> parsed = parse_server_address(server); !parsed)
            return other_error("Ongeldig adres: " + parsed.error().message);
    }
    if (state.task && !state.task->done) return other_error("Even geduld: de launcher is nog bezig");
    // Only an id that is one plain name may become a folder: a store edited by hand must
    // not send the game to work anywhere else.
    const std::optional<std::filesystem::path> folder = client_folder(state, client_id);
    if (!folder) return other_error("deze client heeft geen eigen map");
    if (state.data_reason && !(state.setup_left_playable && !check_playable_data_folder(state.game_data_dir)))
        return launcher_run_setup(state, PlayRequest{std::string(client_id), std::string(server)});

    Player player;
    if (account->kind == "microsoft") {
        // The refresh runs under the lock on purpose: nothing else may change the
        // account or start a second game meanwhile.
        const std::string account_id = account->id;
        Result<MinecraftLogin> login = ms_refresh_login(state, account_id);
        if (!login) return std::move(login).error();
        player.name = login->profile.name;
        player.session.emplace(std::move(login->access_token), profile_id_text(login->profile.id));
    } else {
        player.name = account->name;
    }
    // After the refresh: a start that is refused leaves the client's folder as it was.
    (void)dir_create_private(*folder);
    seed_server_list(state, *folder);

    ProcessOptions options;
    options.program = path_to_utf8(state.exe_path);
    if (server.empty()) options.args = {"menu", player.name};
    else options.args = {"play", std::string(server), player.name};
    options.working_dir = path_to_utf8(*folder);
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Null;
    options.stderr_mode = StdioMode::Null;
    options.window = ConsoleWindow::Hidden;
    options.env.emplace_back("ZARN_DATA", path_to_utf8(state.game_data_dir));
    if (player.session) {
        options.env.emplace_back(kTokenVariable, std::move(player.session->first));
        options.env.emplace_back(kUuidVariable, std::move(player.session->second));
    } else {
        options.env_remove = {std::string(kTokenVariable), std::string(kUuidVariable)};
    }
    Result<ChildProcess> child = process_start(options);
    if (!child) return other_error("Zarn starten mislukt: " + child.error().message);
    state.game.emplace(RunningGame{std::move(child).value(), std::string(client_id), LauncherClock::now(), false});

    if (ClientProfile* client = store_find_client(state.store.clients, client_id)) {
        if (!server.empty()) client->server = std::string(server);
        client->last_played = unix_seconds_now();
    }
    state.store.selected_client = std::string(client_id);
    if (state.store.close_on_launch && state.app_window) {
        (void)process_kill(*state.app_window);
        (void)process_wait(*state.app_window);
        state.app_window.reset();
    }
    launcher_state_changed(state);
    launcher_save(state);
    return {};
}

void launcher_stop_game(LauncherState& state) {
    if (!state.game) return;
    if (process_kill(state.game->process)) state.game->stop_requested = true;
}

void launcher_setup_ended(LauncherState& state, bool run_ok) {
    state.data_reason = check_data_folder(state.game_data_dir);
    // Only the mobs' shapes missing (they come from the internet, the client files may
    // come from an installed game): the game plays with plain shapes, as it did before.
    const bool playable = !check_playable_data_folder(state.game_data_dir);
    state.setup_left_playable = playable;
    std::optional<PlayRequest> request;
    if (state.task) {
        state.task->done = true;
        state.task->ok = run_ok;
        state.task->progress = 1.0f;
        request = std::move(state.task->pending_play);
        state.task->pending_play.reset();
    }
    launcher_state_changed(state);
    if (!run_ok && !playable) {
        launcher_notice(state, "error", "Ophalen van de spelgegevens is mislukt (zie het logboek)");
        return;
    }
    launcher_notice(state, "ok",
                    !playable || !state.data_reason
                        ? "Spelgegevens zijn klaar"
                        : "Spelgegevens zijn klaar, zonder de vormen van mobs: het spel toont eenvoudige vormen (zie het logboek)");
    if (!request) return;
    // A run that ended well but left the data unusable would start the same run again
    // for the same request, and again: the request ends here instead.
    if (!playable) {
        launcher_notice_owned(state, "error", "De spelgegevens zijn na het ophalen nog niet bruikbaar: " + *state.data_reason);
        return;
    }
    if (Result<void> played = launcher_play(state, request->client_id, request->server); !played)
        launcher_notice_owned(state, "error", played.error().message);
}

std::string game_log_last_line(std::string_view log) {
    std::optional<std::string_view> last;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string_view::npos) end = log.size();
        std::string_view line = log.substr(at, end - at);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!trim_white_space(line).empty()) last = line;
        at = end + 1;
    }
    return last ? std::string(*last) : std::string("geen logboek");
}

void launcher_watch_game(LauncherState& state, LauncherClock::time_point now) {
    if (!state.game) return;
    Result<std::optional<int>> ended = process_try_wait(state.game->process);
    if (!ended || !ended->has_value()) return;
    const int code = **ended;
    const RunningGame game = std::move(*state.game);
    state.game.reset();
    const auto length = now - game.started;
    const uint64_t seconds =
        length.count() < 0 ? 0 : static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(length).count());
    if (ClientProfile* client = store_find_client(state.store.clients, game.client_id)) client->played += seconds;
    launcher_state_changed(state);
    launcher_save(state);
    if (code == 0 || game.stop_requested) return;
    std::string line = "geen logboek";
    if (const auto folder = client_folder(state, game.client_id)) {
        if (Result<std::string> log = file_read_tail(*folder / "tovi.log", kGameLogTail)) line = game_log_last_line(*log);
    }
    launcher_notice_owned(state, "error", "Zarn is onverwacht gestopt: " + line);
}
