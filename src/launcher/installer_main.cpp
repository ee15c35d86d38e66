/*
 * Starts the local web application of the installer or uninstaller and keeps it running.
 * installer_main opens a loopback listener, fills the shared state, opens the app window on the
 * page's address, and then lets the intake pass requests through a connection pool to serve, which
 * answers them with installer_route. A detached window_watch thread looks at the same state under
 * its mutex and ends the process when the window closes. The listener and token must exist before
 * the page and the window, since both are built from them.
 */
#include "launcher/installer_main.h"

#include <cstdlib>
#include <thread>

#include "foundation/math.h"
#include "launcher/connection_pool.h"
#include "launcher/http_intake.h"
#include "launcher/installer_api.h"
#include "launcher/installer_files.h"
#include "launcher/installer_work.h"
#include "launcher/app_window.h"
#include "launcher/launcher_main.h"
#include "launcher/page.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/private_files.h"

namespace {

constexpr std::string_view kInstallPage =
#include "data/install_page.inc"
    ;
constexpr std::string_view kUninstallPage =
#include "data/uninstall_page.inc"
    ;

constexpr int kInstallerWindowWidth = 820;

// Ends the program once its window has closed, but never while a worker runs.
[[noreturn]] void window_watch(InstallerHandle shared) {
    for (;;) {
        // The sleep comes before the lock, and the lock ends with each round, so requests and
        // workers can reach the state in between.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::lock_guard lock(shared->mutex);
        InstallerState& state = shared->state;
        // Without a window process there is nothing to watch, for instance after end_window has
        // taken it. During a run the check is put off: a window closed meanwhile is noticed in the
        // first round after busy is cleared.
        if (!state.app_window || state.busy) continue;
        Result<std::optional<int>> ended = process_try_wait(*state.app_window);
        // A failed query is treated like a window still open, so a passing error does not end the
        // program.
        if (!ended || !ended->has_value()) continue;
        // The same condition as in finish, so closing the window after a successful uninstall also
        // removes the program.
        if (state.uninstall && state.done && !state.error) installer_self_delete(state);
        std::_Exit(0);
    }
}

void serve(const InstallerHandle& shared, Socket socket, std::string_view bytes) {
    const std::optional<HttpRequest> request = http_parse_request_bytes(bytes);
    if (!request) return;
    const HttpResponse response = installer_route(shared, *request);
    (void)socket_set_send_timeout(socket, std::chrono::milliseconds(10000));
    // The send timeout set above keeps a client that stops reading from holding this pool thread
    // for good.
    http_write_response(socket, response);
    (void)socket_shutdown(socket, ShutdownDirection::Write);
    socket_close(socket);
}

}  // namespace

std::string_view install_page_template() { return kInstallPage; }
std::string_view uninstall_page_template() { return kUninstallPage; }

Result<void> installer_main(bool uninstall) {
    // Port 0 lets the system choose a free port, which is read back below for the page address and
    // the Host check.
    Result<Socket> listener = socket_listen_loopback(0);
    if (!listener) return other_error("kan geen verbinding openen: " + listener.error().message);
    Result<uint16_t> port = socket_local_port(*listener);
    if (!port) return std::move(port).error();
    const std::string token = random_hex_id(32);
    const std::optional<std::string> program = console_program_path();
    if (!program) return other_error("kan het programmabestand niet vinden");

    auto shared = std::make_shared<InstallerShared>();
    // Filled without the lock, because no other thread has the handle yet.
    InstallerState& state = shared->state;
    state.token = token;
    state.port = *port;
    state.uninstall = uninstall;
    state.folders.program_file = path_from_utf8(*program);
    state.folders.program_dir = program_folder(state.folders.program_file);
    state.folders.install_dir = installer_dir();
    state.folders.home_dir = data_home_dir();
    state.folders.local_dir = local_data_dir();
    state.update_server = update_base_url(state.folders.program_file);
    // The page is made once, with the token already in it, and is const from then on, so requests
    // can share it.
    state.page = std::make_shared<const LauncherPage>(local_page(uninstall ? kUninstallPage : kInstallPage, token));

    {
        std::lock_guard lock(shared->mutex);
        // A browser profile of its own: the launcher's browser would take the window
        // over and end, which the window watch would read as a closed window.
        const std::filesystem::path profile_root = state.folders.local_dir / "installer";
        (void)dir_create_private(profile_root);
        // The listener is already open, so a browser that connects before the intake runs waits
        // for it instead of being turned away.
        AppWindow window = open_app_window(installer_page_address(state.port, token), profile_root, kInstallerWindowWidth,
                                           uninstall ? 600 : 560);
        state.app_window = std::move(window.process);
        // Kept so that installer_route can delete this file once the page has been fetched with
        // the token.
        if (!window.forwarder.empty()) state.forwarder = window.forwarder;
        if (!window.shown) {
            console_write(ConsoleStream::Out, "Er is geen browser gevonden. Open dit adres in je browser: " +
                                                  installer_page_address(state.port, token) + "\n");
        }
    }
    std::thread([shared] { window_watch(shared); }).detach();

    // Declared before the intake because the intake's callback holds a reference to the pool;
    // locals are destroyed in reverse order, so the pool outlives that callback.
    ConnectionPool pool([shared](Socket socket, std::string request) { serve(shared, std::move(socket), request); });
    Result<HttpIntake> intake = HttpIntake::make(std::move(listener).value(), [&pool](Socket socket, std::string request) {
        pool.submit(std::move(socket), std::move(request));
    });
    if (!intake) return other_error("kan geen verbinding openen: " + intake.error().message);
    // While this serves requests, the process ends through std::_Exit in window_watch or finish,
    // so the locals here are not destroyed on that path.
    intake->run();
}
