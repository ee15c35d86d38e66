#include "launcher/launcher_main.h"

#include <thread>

#include "foundation/math.h"
#include "launcher/ascii_text.h"
#include "gamedata/check_data.h"
#include "launcher/connection_pool.h"
#include "launcher/handover.h"
#include "launcher/http_intake.h"
#include "launcher/page.h"
#include "launcher/installer_files.h"
#include "launcher/router.h"
#include "launcher/setup_task.h"
#include "launcher/source_update.h"
#include "launcher/watcher.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/held_file.h"
#include "platform/private_files.h"

namespace {

// A second start waits this long at most for the launcher that holds the lock to
// answer; one that is only starting or busy answers well within it.
constexpr auto kWaitForRunningLauncher = std::chrono::seconds(60);

// Held until the process ends: the operating system lets it go then, however the
// launcher ends.
HeldFile g_lock_hold;

// Takes the lock of this user's launcher, or hands over to the launcher that holds it.
// Nothing when the hand-over succeeded.
Result<std::optional<HeldFile>> take_lock_or_hand_over(const std::filesystem::path& lock_path) {
    const auto give_up = std::chrono::steady_clock::now() + kWaitForRunningLauncher;
    FocusPatience patience = kFirstFocusTry;
    for (;;) {
        Result<std::optional<HeldFile>> taken = held_file_try(lock_path);
        if (!taken) return other_error("kan " + path_to_utf8(lock_path) + " niet openen: " + taken.error().message);
        if (taken->has_value()) return std::move(taken).value();
        // Another launcher holds it. Its port and token may not be written yet, or it
        // may be too busy to answer at once: ask again until it answers.
        if (Result<std::string> text = file_read_all(lock_path)) {
            if (const std::optional<LockFile> lock = parse_lock_file(*text)) {
                if (running_launcher_took_over(*lock, patience)) return std::optional<HeldFile>();
                patience = kLaterFocusTry;
            }
        }
        if (std::chrono::steady_clock::now() >= give_up)
            return other_error("er draait al een launcher, maar die antwoordt niet");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace

std::filesystem::path data_home_dir() {
    const std::optional<std::string> home = env_get("ZARN_HOME");
    if (home && !home->empty()) return path_from_utf8(*home);
    if (const std::optional<std::string> app_data = env_get("APPDATA"))
        return path_from_utf8(*app_data) / "Zarn Client";
    const std::optional<std::string> user_home = env_get("HOME");
    return path_from_utf8(user_home ? *user_home : ".") / ".local" / "share" / "zarn-client";
}

std::filesystem::path local_data_dir() {
    if (env_get("ZARN_HOME")) return data_home_dir() / "local";
    if (const std::optional<std::string> local = env_get("LOCALAPPDATA")) return path_from_utf8(*local) / "Zarn Client";
    return data_home_dir() / "local";
}

std::optional<LockFile> parse_lock_file(std::string_view text) {
    const std::vector<std::string_view> words = first_ascii_words(text, 2);
    if (words.size() < 2) return std::nullopt;
    std::string_view port_text = words[0];
    if (!port_text.empty() && port_text.front() == '+') port_text.remove_prefix(1);
    if (port_text.empty() || port_text.size() > 5) return std::nullopt;
    uint32_t port = 0;
    for (char c : port_text) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + static_cast<uint32_t>(c - '0');
    }
    if (port > 65535) return std::nullopt;
    return LockFile{static_cast<uint16_t>(port), std::string(words[1])};
}

// Whether the hold was let go for a restart and may be taken back.
static bool g_lock_let_go = false;

void launcher_lock_let_go() {
    g_lock_let_go = g_lock_hold.is_open();
    g_lock_hold = HeldFile();
}

void launcher_lock_take_back(const std::filesystem::path& lock_path, uint16_t port, std::string_view token) {
    if (!g_lock_let_go) return;
    g_lock_let_go = false;
    Result<std::optional<HeldFile>> taken = held_file_try(lock_path);
    if (!taken || !taken->has_value()) return;
    g_lock_hold = std::move(**taken);
    (void)held_file_write(g_lock_hold, std::to_string(port) + " " + std::string(token));
}

Result<void> launcher_main() {
    const std::filesystem::path home = data_home_dir();
    const std::filesystem::path local = local_data_dir();
    for (const std::filesystem::path& folder : {home, local}) {
        if (Result<void> made = dir_create_private(folder); !made)
            return other_error("kan " + path_to_utf8(folder) + " niet maken: " + made.error().message);
    }
    const std::optional<std::string> program = console_program_path();
    if (!program) return other_error("kan het programmabestand niet vinden");
    const std::filesystem::path exe_path = path_from_utf8(*program);
    {
        std::filesystem::path old = exe_path;
        old.replace_extension("old.exe");
        path_remove_quietly(old);
    }

    const std::filesystem::path lock_path = local / "launcher.lock";
    {
        std::optional<HeldFile> held = TRY(take_lock_or_hand_over(lock_path));
        if (!held) return {};
        g_lock_hold = std::move(*held);
    }

    // Only the holder of the lock writes the store: temporary files beside it are left
    // by a save that a crash cut short.
    for (const std::filesystem::path& entry : fs_list_entries(home)) {
        if (path_to_utf8(entry.filename()).starts_with("launcher.json.tmp")) path_remove_quietly(entry);
    }

    LauncherState state;
    state.store_path = home / "launcher.json";
    state.game_data_dir = home / "data";
    state.clients_dir = home / "clients";
    state.lock_path = lock_path;
    state.local_dir = local;
    state.exe_path = exe_path;
    state.source_dir = launcher_source_dir(exe_path);
    state.update_server = update_base_url(exe_path);
    (void)env_set("ZARN_DATA", path_to_utf8(state.game_data_dir));
    state.data_reason = setup_check_data();
    if (state.data_reason && state.source_dir && copy_source_game_data(*state.source_dir, state.game_data_dir))
        state.data_reason = setup_check_data();
    // Only a copy running from a source folder can rebuild; an installed one starts
    // no build tool.
    if (state.source_dir) state.build_tool_found = build_tool_answers();

    Result<Socket> listener = socket_listen_loopback(0);
    if (!listener) return other_error("kan geen verbinding openen: " + listener.error().message);
    Result<uint16_t> port = socket_local_port(*listener);
    if (!port) return std::move(port).error();
    state.port = *port;
    state.token = random_hex_id(32);
    (void)held_file_write(g_lock_hold, std::to_string(state.port) + " " + state.token);
    state.store = store_load(state.store_path);
    state.page = std::make_shared<const LauncherPage>(launcher_page(state.token));
    state.last_request = LauncherClock::now();

    auto shared = std::make_shared<LauncherShared>();
    shared->state = std::move(state);
    shared->state.self = shared;
    launcher_state_global_set(shared);
    std::thread([shared] { hardware_probe_thread(shared); }).detach();

    {
        std::lock_guard lock(shared->mutex);
        LauncherState& s = shared->state;
        if (!launcher_open_window(s)) {
            console_write(ConsoleStream::Out, "Er is geen browser gevonden om de launcher te tonen. Open dit adres in "
                                              "je browser: " + launcher_page_address(s.port, s.token) + "\n");
        }
    }
    {
        // Starts nothing without an update server; with one, the check runs on its
        // own thread and takes the lock only to publish the offer.
        std::lock_guard lock(shared->mutex);
        launcher_check_source_version(shared->state);
    }
    std::thread([shared] { game_watch_thread(shared); }).detach();

    ConnectionPool pool([shared](Socket socket, std::string request) {
        launcher_handle_connection(std::move(socket), request, shared);
    });
    Result<HttpIntake> intake = HttpIntake::make(std::move(listener).value(), [&pool](Socket socket, std::string request) {
        pool.submit(std::move(socket), std::move(request));
    });
    if (!intake) return other_error("kan geen verbinding openen: " + intake.error().message);
    intake->run();
}
