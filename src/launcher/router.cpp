/*
 * Takes one connection from raw bytes to a written answer. launcher_handle_connection parses the
 * request, lets launcher_route decide the answer, writes it, and only then acts on the quit or
 * focus flag in the outcome. launcher_route checks the Host first, then the page's token or the
 * API's token, and answers the slow or urgent paths without the state lock. What remains runs in
 * locked_route under one lock, so those requests change the shared state one at a time. Functions
 * that take a LauncherState expect the lock to be held; those that take LauncherShared lock it
 * themselves.
 */
#include "launcher/router.h"

#include <cstdlib>
#include <thread>

#include "base/terminal_text.h"
#include "launcher/accounts.h"
#include "launcher/app_window.h"
#include "launcher/clients.h"
#include "launcher/handover.h"
#include "launcher/installer_files.h"
#include "launcher/ms_signin.h"
#include "launcher/play.h"
#include "launcher/servers.h"
#include "launcher/setup_task.h"
#include "launcher/state_json.h"
#include "launcher/update.h"
#include "launcher/vendor.h"
#include "platform/files.h"
#include "platform/private_files.h"

namespace {

constexpr int kWindowWidth = 1240;
constexpr int kWindowHeight = 780;
// Limit on sending a reply, set on the socket just before the answer is written.
constexpr std::chrono::milliseconds kReplyTime{10000};

struct Route {
    const char* method;
    const char* path;
};


HttpResponse state_reply(LauncherState& state) {
    HttpResponse response;
    response.content_type = std::string(kJsonType);
    response.shared_body = launcher_state_document(state);
    return response;
}

// A failure becomes a 400 with the error's own text. Success returns the whole state document, so
// the page sees the effect of its request without asking again.
HttpResponse result_reply(LauncherState& state, const Result<void>& result) {
    if (!result) return http_error_response(400, result.error().message);
    return state_reply(state);
}

// Ends the app window's process, if there is one. The handle is moved out and the state cleared
// first, so the state no longer names a window that is being ended. The results are ignored: a
// window that has already closed is no error here.
void end_window(LauncherState& state) {
    if (!state.app_window) return;
    ChildProcess window = std::move(*state.app_window);
    state.app_window.reset();
    (void)process_kill(window);
    (void)process_wait(window);
}

// Starts the installed program as uninstaller and ends this launcher shortly after the
// answer.
Result<void> launcher_uninstall(LauncherState& state) {
    // All refusals come before anything is touched, so a refused uninstall leaves the launcher
    // running as it was.
    if (state.game) return other_error("Sluit Zarn eerst af");
    if (!state.exe_path.has_parent_path() || !is_installation(state.exe_path.parent_path()))
        return other_error("Deze Zarn is niet geïnstalleerd (hij draait vanuit de bronmap)");
    ProcessOptions options;
    options.program = path_to_utf8(state.exe_path);
    options.args = {"--uninstall"};
    Result<ChildProcess> child = process_start(options);
    if (!child) return other_error("verwijderen starten mislukt: " + child.error().message);
    // Only once the uninstaller has started are the lock file and the window given up; a failed
    // start returns above with both still in place.
    path_remove_quietly(state.lock_path);
    end_window(state);
    // The exit waits 400 ms on its own thread, because the reply is written only after this
    // function has returned and the lock is released. _Exit ends the process without running
    // destructors or waiting for other threads.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        std::_Exit(0);
    }).detach();
    return {};
}

// Routes under the lock. Nothing when the path and method name no route.
std::optional<HttpResponse> locked_route(LauncherState& state, const HttpRequest& request) {
    const std::string& path = request.path;
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    if (get && path == "/api/state") return state_reply(state);
    if (get && path == "/api/client/settings") {
        // A missing id is looked up as empty text, so it takes the same 404 path as an unknown
        // client.
        const std::string* id = http_query_param(request, "id");
        const std::string wanted = id ? *id : std::string();
        if (!store_find_client(state.store.clients, wanted)) return http_error_response(404, "client bestaat niet");
        return http_json_response(client_settings_json(client_options(state, wanted)));
    }
    // Everything below changes something or starts an action, so it answers to POST only. A GET on
    // one of these paths ends as the caller's 404.
    if (!post) return std::nullopt;
    const JsonValue body = http_body_json(request.body);
    const std::string id = json_get_str(body, "id");
    if (path == "/api/play") {
        const std::string server = json_get_str(body, "server");
        return result_reply(state, launcher_play(state, json_get_str(body, "client"), trim_white_space(server)));
    }
    // No play request is attached, so nothing is waiting to be started when this run ends.
    if (path == "/api/setup") return result_reply(state, launcher_run_setup(state, std::nullopt));
    if (path == "/api/update") return result_reply(state, launcher_update(state));
    if (path == "/api/uninstall") return result_reply(state, launcher_uninstall(state));
    if (path == "/api/login") return result_reply(state, launcher_offline_login(state, body));
    if (path == "/api/ms/start") return result_reply(state, ms_start_signin(state));
    if (path == "/api/ms/open") {
        ms_open_signin_page(state);
        return state_reply(state);
    }
    if (path == "/api/ms/cancel") {
        ms_cancel_signin(state);
        return state_reply(state);
    }
    if (path == "/api/account/select") return result_reply(state, launcher_select_account(state, id));
    if (path == "/api/account/deselect") {
        launcher_deselect_account(state);
        return state_reply(state);
    }
    if (path == "/api/logout") {
        launcher_logout(state, id);
        return state_reply(state);
    }
    if (path == "/api/client/create") return result_reply(state, launcher_create_client(state, body));
    if (path == "/api/client/update") return result_reply(state, launcher_update_client(state, body));
    if (path == "/api/client/settings") return result_reply(state, launcher_save_client_settings(state, body));
    if (path == "/api/client/delete") {
        // The folder of a running game must not be removed under it, so this check comes before
        // both the entry and the folder are dropped.
        if (state.game && state.game->client_id == id)
            return http_error_response(400, "deze client is nog aan het spelen");
        store_remove_client(state.store.clients, id);
        // Only an id that is one plain name has a folder; any other drops just the entry.
        if (const auto folder = client_folder(state, id)) (void)path_remove_all(*folder);
        launcher_save(state);
        return state_reply(state);
    }
    if (path == "/api/client/select") {
        state.store.selected_client = id;
        launcher_save(state);
        return state_reply(state);
    }
    if (path == "/api/client/folder") {
        const auto folder = client_folder(state, id);
        if (!folder) return http_error_response(400, "deze client heeft geen eigen map");
        (void)dir_create_private(*folder);
        open_in_explorer(*folder);
        return state_reply(state);
    }
    if (path == "/api/server/add") return result_reply(state, launcher_add_server(state, body));
    if (path == "/api/server/delete") {
        store_remove_server(state.store.servers, id);
        launcher_save(state);
        return state_reply(state);
    }
    if (path == "/api/stop") {
        launcher_stop_game(state);
        return state_reply(state);
    }
    if (path == "/api/settings") {
        // A missing value, or one that is not a boolean, leaves the setting as it was; the store
        // is saved either way.
        if (const std::optional<bool> close = json_index(body, "close_on_launch").as_bool())
            state.store.close_on_launch = *close;
        launcher_save(state);
        return state_reply(state);
    }
    return std::nullopt;
}

}  // namespace

// The XOR of each byte pair is gathered with OR, so a single differing pair leaves a non-zero
// result while the loop still runs to the end. For example 'a' (0x61) against 'c' (0x63) adds
// 0x02. An early return inside the loop would make the time depend on the place of the difference.
bool secrets_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned difference = 0;
    for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// The token is put in as it stands, without escaping, so it must be text that a query can carry.
// launcher_route reads it back as "t".
std::string launcher_page_address(uint16_t port, std::string_view token) {
    return "http://127.0.0.1:" + std::to_string(port) + "/?t=" + std::string(token);
}

RouteOutcome launcher_route(LauncherShared& shared, const HttpRequest& request) {
    // Copied under a short lock, so the checks below run without it. The shared pointer also keeps
    // the page alive for the reply, whose body points into it.
    std::string token;
    uint16_t port = 0;
    std::shared_ptr<const LauncherPage> page;
    {
        std::lock_guard lock(shared.mutex);
        token = shared.state.token;
        port = shared.state.port;
        page = shared.state.page;
    }
    RouteOutcome out;
    // The Host must be exactly the loopback address with this run's port. Any other name is
    // refused, "localhost" included, even when it leads to this machine.
    const std::string* host = http_header(request, "Host");
    if (!host || *host != "127.0.0.1:" + std::to_string(port)) {
        out.response = http_error_response(403, "verkeerd adres");
        return out;
    }
    const std::string& path = request.path;
    if (request.method == "GET" && path == "/") {
        // Opening a page in a browser cannot add a header of our own, so here the token comes in
        // the query; the API calls carry it in X-Zarn-Token. A page that has not been set gives
        // the same 403.
        const std::string* t = http_query_param(request, "t");
        if (!t || !secrets_equal(*t, token) || !page) {
            out.response = http_error_response(403, "geen toegang");
            return out;
        }
        {
            std::lock_guard lock(shared.mutex);
            shared.state.request_seen = true;
            shared.state.last_request = LauncherClock::now();
            // The token has arrived; the file that carried it is no longer needed.
            if (shared.state.forwarder) {
                path_remove_quietly(*shared.state.forwarder);
                shared.state.forwarder.reset();
            }
        }
        out.response.content_type = std::string(kHtmlType);
        // The page as made at start-up, shared with the page record: never copied.
        out.response.shared_body = std::shared_ptr<const std::string>(page, &page->html);
        out.response.extra_headers.emplace_back("Content-Security-Policy", page->policy);
        return out;
    }
    if (!path.starts_with("/api/")) {
        out.response = http_error_response(404, "niet gevonden");
        return out;
    }
    const std::string* given = http_header(request, "X-Zarn-Token");
    bool allowed = given && secrets_equal(*given, token);
    // A second start proves that it knows the token instead of sending it, and gets
    // the launcher's own proof back (launcher/handover.h).
    std::string focus_answer;
    // The proof opens this one path only; every other API path needs the token itself.
    if (!allowed && request.method == "GET" && path == "/api/focus") {
        // The nonce is checked for form before a proof is computed from it. Both proofs use the
        // same token and nonce; the words "start" and "launcher" keep the two directions apart.
        const std::string* nonce = http_header(request, kNonceHeader);
        const std::string* proof = http_header(request, kProofHeader);
        if (nonce && proof && valid_nonce(*nonce) && secrets_equal(*proof, focus_proof(token, *nonce, "start"))) {
            allowed = true;
            focus_answer = focus_proof(token, *nonce, "launcher");
        }
    }
    if (!allowed) {
        out.response = http_error_response(403, "geen toegang");
        return out;
    }
    // From here on the caller has shown the token or, for "/api/focus" alone, a proof of it. The
    // vendor routes get the shared record with no lock held.
    if (path == "/api/zarn" || path.starts_with("/api/zarn/")) {
        out.response = vendor_route(shared, request);
        return out;
    }
    // A ping waits on a remote server, so it is answered before the lock is taken; otherwise one
    // silent server would hold up all locked requests.
    if (path == "/api/server/ping") {
        const std::string* address = http_query_param(request, "address");
        out.response = launcher_server_ping(address ? *address : std::string());
        return out;
    }
    // A second start asks for the window with a short time-out; a slow locked route
    // must not make it think no launcher runs. The answer comes at once, the window
    // is swapped after it.
    if (request.method == "GET" && path == "/api/focus") {
        out.focus = true;
        out.response = http_json_response(JsonValue(JsonObject()));
        // Only a caller that came in by proof gets one back; a caller with the token gets the
        // plain empty object.
        if (!focus_answer.empty()) out.response.extra_headers.emplace_back(kProofHeader, focus_answer);
        return out;
    }
    // Held until the return, so the change and the state document that reports it belong together.
    std::lock_guard lock(shared.mutex);
    LauncherState& state = shared.state;
    state.last_request = LauncherClock::now();
    state.request_seen = true;
    // The two plain reads must not count as changes. Any other request is marked as one before it
    // is carried out, even if it then fails or names no route.
    const bool reads_only = request.method == "GET" && (path == "/api/state" || path == "/api/client/settings");
    if (!reads_only) launcher_state_changed(state);
    // Handled here and not in locked_route because it has to set the quit flag. The files are
    // removed now, since the later _Exit runs no clean-up.
    if (request.method == "POST" && path == "/api/quit") {
        end_window(state);
        path_remove_quietly(state.lock_path);
        if (state.forwarder) path_remove_quietly(*state.forwarder);
        out.quit = true;
        return out;
    }
    if (std::optional<HttpResponse> reply = locked_route(state, request)) {
        out.response = std::move(*reply);
    } else {
        out.response = http_error_response(404, "onbekend verzoek");
    }
    return out;
}

// The older forwarder goes only after the new window has been asked for. The process handle is
// overwritten, so a window still open must be ended first, as launcher_swap_window does.
bool launcher_open_window(LauncherState& state) {
    AppWindow window = open_app_window(launcher_page_address(state.port, state.token), state.local_dir, kWindowWidth,
                                       kWindowHeight);
    if (state.forwarder) path_remove_quietly(*state.forwarder);
    state.forwarder = window.forwarder;
    state.app_window = std::move(window.process);
    return window.shown;
}

// The request time is renewed first, so the change of windows counts as activity. Ending and
// opening happen under one lock, so no locked request runs between them.
void launcher_swap_window(LauncherShared& shared) {
    std::lock_guard lock(shared.mutex);
    LauncherState& state = shared.state;
    state.last_request = LauncherClock::now();
    end_window(state);
    (void)launcher_open_window(state);
}

void launcher_handle_connection(Socket socket, std::string_view request_bytes, const LauncherHandle& shared) {
    std::optional<HttpRequest> request = http_parse_request_bytes(request_bytes);
    if (!request) return;
    // The route has released the lock by the time it returns, which is why the quit branch can
    // take it again.
    RouteOutcome outcome = launcher_route(*shared, *request);
    if (outcome.quit) {
        // Ends with the lock held, so no other route is half-way through a change.
        std::lock_guard lock(shared->mutex);
        std::_Exit(0);
    }
    // A peer that reads nothing must not hold the worker for ever.
    (void)socket_set_send_timeout(socket, kReplyTime);
    // The write side is shut down after the reply, so the peer sees its end before the socket is
    // closed.
    http_write_response(socket, outcome.response);
    (void)socket_shutdown(socket, ShutdownDirection::Write);
    socket_close(socket);
    // This takes the state lock itself, so it must not be called with the lock held.
    if (outcome.focus) launcher_swap_window(*shared);
}
