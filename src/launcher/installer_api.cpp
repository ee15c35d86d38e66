/*
 * Answers the HTTP requests of the installer's or uninstaller's local page and turns them into
 * changes of one shared InstallerState. installer_route checks the Host header and then a token,
 * and hands the request to a handler while it holds the state's mutex; the handlers rely on that
 * lock and take none of their own on it. Install and uninstall mark the state busy and start a
 * detached worker thread, so the request returns at once and the page follows the work through
 * "/api/state". "/api/finish" closes the app window and ends the process a moment later.
 */
#include "launcher/installer_api.h"

#include <cstdlib>
#include <thread>

#include "launcher/installer_files.h"
#include "launcher/installer_work.h"
#include "launcher/router.h"
#include "platform/files.h"

namespace {

HttpResponse empty_object() { return http_json_response(JsonValue(JsonObject())); }

// The process is moved out and app_window cleared before the kill, so a second call returns at
// once and window_watch, which skips an empty app_window, does not take this end for the user
// closing the window. The wait follows the kill so that the process has been asked to end before
// this blocks on it.
void end_window(InstallerState& state) {
    if (!state.app_window) return;
    ChildProcess window = std::move(*state.app_window);
    state.app_window.reset();
    (void)process_kill(window);
    (void)process_wait(window);
}

// Called with the lock held and before the worker thread starts. Because busy is set here and not
// in the worker, a second request that gets the lock next already sees it and is answered with
// 409.
void reset_run(InstallerState& state) {
    state.step.clear();
    state.lines.clear();
    state.notes.clear();
    state.error.reset();
    state.launch_path.reset();
    state.progress = 0;
    state.busy = true;
    state.done = false;
}

// A member that is absent or not a boolean gives the fallback, so {"desktop": "no"} still counts
// as the default true.
bool flag(const JsonValue& body, std::string_view key, bool fallback) {
    return json_index(body, key).as_bool().value_or(fallback);
}

HttpResponse start_install(const InstallerHandle& shared, InstallerState& state, const JsonValue& body) {
    if (state.busy) return http_error_response(409, "de installer is al bezig");
    InstallChoice choice;
    choice.folder = state.folders.install_dir;
    // A path with a NUL character is passed over because system calls would cut it off there and
    // name another folder. A relative path is passed over too, since it would depend on the
    // working directory. In both cases the default install_dir stays.
    if (const std::string* dir = json_index(body, "dir").as_string();
        dir && dir->find('\0') == std::string::npos) {
        const std::filesystem::path asked = path_from_utf8(*dir);
        if (asked.is_absolute()) choice.folder = asked;
    }
    choice.desktop = flag(body, "desktop", true);
    choice.start_menu = flag(body, "start_menu", true);
    choice.taskbar = flag(body, "taskbar", false);
    reset_run(state);
    // The thread gets its own copies of the handle and the choice, because it outlives this call
    // and the request body.
    std::thread([shared, choice] { installer_install(shared, choice); }).detach();
    return empty_object();
}

HttpResponse start_uninstall(const InstallerHandle& shared, InstallerState& state, const JsonValue& body) {
    if (!state.uninstall) return http_error_response(400, "dit is de installer");
    // Unlike an install, an uninstall is also refused once a run is done, so it cannot be started
    // again over folders already emptied.
    if (state.busy || state.done) return http_error_response(409, "al bezig");
    const std::string* mode = json_index(body, "mode").as_string();
    const bool full = mode && *mode == "full";
    // Full mode overrides keep_data: {"mode": "full", "keep_data": true} gives full = true and
    // keep_data = false. Any other mode, or none, leaves the choice to keep_data.
    const bool keep_data = !full && flag(body, "keep_data", false);
    // Waits for a size count still running in the background, so that it does not walk the folders
    // while the worker removes them. This must come before the thread starts. The counter takes
    // the cache's own mutex and not the state's, so waiting here under the state lock does not
    // deadlock.
    state.sizes->settle();
    reset_run(state);
    std::thread([shared, full, keep_data] { installer_uninstall(shared, full, keep_data); }).detach();
    return empty_object();
}

HttpResponse finish(InstallerState& state, const JsonValue& body) {
    // The program removes itself only after an uninstall that finished without an error. The
    // window goes first because its browser profile lies in the "installer" folder under
    // local_dir, one of the entries remove_after_end deletes.
    if (state.uninstall && state.done && !state.error) {
        end_window(state);
        installer_self_delete(state);
    }
    // Only a literal true starts the program; a missing or non-boolean member compares unequal.
    // launch_path is cleared by reset_run, so a path from an earlier run is not used.
    if (json_index(body, "launch").as_bool() == std::optional<bool>(true) && state.launch_path) {
        ProcessOptions options;
        options.program = path_to_utf8(*state.launch_path);
        options.working_dir =
            state.launch_path->has_parent_path() ? path_to_utf8(state.launch_path->parent_path()) : std::string(".");
        options.stdin_mode = StdioMode::Null;
        options.stdout_mode = StdioMode::Null;
        options.stderr_mode = StdioMode::Null;
        (void)process_start(options);
    }
    end_window(state);
    // The exit waits 300 ms on a thread of its own so that the response below can still be written
    // to the page. std::_Exit runs no destructors or exit handlers, so nothing may depend on
    // cleanup after this point.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::_Exit(0);
    }).detach();
    return empty_object();
}

void add_run_members(const InstallerState& state, JsonObject& out) {
    out.insert_or_assign("busy", state.busy);
    out.insert_or_assign("done", state.done);
    out.insert_or_assign("progress", static_cast<double>(state.progress));
    out.insert_or_assign("step", state.step);
    out.insert_or_assign("lines", json_string_values(state.lines));
    out.insert_or_assign("error", state.error ? JsonValue(*state.error) : JsonValue());
    out.insert_or_assign("notes", json_string_values(state.notes));
}

// A missing text becomes JSON null, so the member is present in the document either way.
JsonValue optional_text(const std::optional<std::string>& text) { return text ? JsonValue(*text) : JsonValue(); }

}  // namespace

std::string installer_page_address(uint16_t port, std::string_view token) {
    return "http://127.0.0.1:" + std::to_string(port) + "/?t=" + std::string(token);
}

JsonValue installer_status_json(const InstallerState& state) {
    JsonObject out;
    const InstallerFolders& f = state.folders;
    out.insert_or_assign("version", std::string(kLauncherVersion));
    if (state.uninstall) {
        out.insert_or_assign("mode", "uninstall");
        // An uninstall reports the folder the program runs from, while an install reports the
        // default target, whatever folder the page later asks for.
        out.insert_or_assign("dir", path_to_utf8(f.program_dir));
        // Once a run has begun the folders are being emptied: no more counting.
        const UninstallSizes sizes = state.sizes->latest(f, !state.busy && !state.done);
        out.insert_or_assign("program_size", static_cast<double>(sizes.program));
        out.insert_or_assign("settings_size", static_cast<double>(sizes.settings));
        out.insert_or_assign("data_size", static_cast<double>(sizes.data));
        out.insert_or_assign("clients", static_cast<double>(sizes.clients));
    } else {
        out.insert_or_assign("latest", optional_text(state.latest));
        out.insert_or_assign("server", optional_text(state.update_server));
        out.insert_or_assign("dir", path_to_utf8(f.install_dir));
        // Read from the folder's record on each call, so a version just installed there shows up
        // without a restart.
        out.insert_or_assign("installed", optional_text(installed_version(f.install_dir)));
    }
    add_run_members(state, out);
    return JsonValue(std::move(out));
}

HttpResponse installer_route(const InstallerHandle& shared, const HttpRequest& request) {
    std::string token;
    uint16_t port = 0;
    std::shared_ptr<const LauncherPage> page;
    {
        // The values are copied out so that the checks below run without the lock. The page is
        // held through a shared_ptr and its text is not copied.
        std::lock_guard lock(shared->mutex);
        token = shared->state.token;
        port = shared->state.port;
        page = shared->state.page;
    }
    const std::string* host = http_header(request, "host");
    if (!host || *host != "127.0.0.1:" + std::to_string(port)) return http_error_response(403, "verkeerd adres");
    if (request.method == "GET" && request.path == "/") {
        const std::string* t = http_query_param(request, "t");
        // The first page load carries the token in the query, since a browser opening an address
        // cannot add a header. The other routes want it in x-zarn-token.
        if (!t || !secrets_equal(*t, token) || !page) return http_error_response(403, "geen toegang");
        {
            std::lock_guard lock(shared->mutex);
            // The token has arrived; the file that carried it is no longer needed.
            if (shared->state.forwarder) {
                path_remove_quietly(*shared->state.forwarder);
                shared->state.forwarder.reset();
            }
        }
        HttpResponse response;
        response.content_type = std::string(kHtmlType);
        // This shared_ptr points at the html member but shares ownership of the whole page, so the
        // text stays alive until the response is gone, without a copy.
        response.shared_body = std::shared_ptr<const std::string>(page, &page->html);
        response.extra_headers.emplace_back("Content-Security-Policy", page->policy);
        return response;
    }
    const std::string* given = http_header(request, "x-zarn-token");
    if (!given || !secrets_equal(*given, token)) return http_error_response(403, "geen toegang");
    const JsonValue body = http_body_json(request.body);
    // Held until the handler returns, so the busy check and the change that follows it are one
    // step for other requests and for window_watch.
    std::lock_guard lock(shared->mutex);
    InstallerState& state = shared->state;
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    const std::string& path = request.path;
    if (get && path == "/api/state") return http_json_response(installer_status_json(state));
    if (post && path == "/api/install") return start_install(shared, state, body);
    if (post && path == "/api/uninstall") return start_uninstall(shared, state, body);
    if (post && path == "/api/finish") return finish(state, body);
    return http_error_response(404, "niet gevonden");
}
