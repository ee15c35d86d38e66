#include "launcher/launcher_main.h"

#include <thread>

#include "base/utf8.h"
#include "foundation/math.h"
#include "launcher/ascii_text.h"
#include "gamedata/check_data.h"
#include "launcher/connection_pool.h"
#include "launcher/page.h"
#include "launcher/router.h"
#include "launcher/watcher.h"
#include "platform/console.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/private_files.h"

namespace {

// Asks a running launcher to bring its window forward. True when it answered 200.
bool running_launcher_took_over(const LockFile& lock) {
    SocketAddress address;
    address.bytes[0] = 127;
    address.bytes[3] = 1;
    address.port = lock.port;
    Result<Socket> socket = socket_connect(address, std::chrono::milliseconds(500));
    if (!socket) return false;
    const std::string request = "GET /api/focus HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(lock.port) +
                                "\r\nX-Zarn-Token: " + lock.token + "\r\nConnection: close\r\n\r\n";
    if (!socket_send_all(*socket, std::span(reinterpret_cast<const uint8_t*>(request.data()), request.size())))
        return false;
    // The whole answer must come within 2 s, however the other side spreads it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::string reply;
    uint8_t buffer[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        if (!socket_set_receive_timeout(*socket, left)) return false;
        Result<size_t> got = socket_receive(*socket, buffer);
        if (!got) return false;
        if (*got == 0) break;
        reply.append(reinterpret_cast<const char*>(buffer), *got);
        if (reply.size() > 1 << 20) return false;
    }
    return text_is_utf8(reply) && reply.find("\r\n\r\n") != std::string::npos && reply.starts_with("HTTP/1.1 200");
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
    if (Result<std::string> text = file_read_all(lock_path)) {
        if (const std::optional<LockFile> lock = parse_lock_file(*text)) {
            if (running_launcher_took_over(*lock)) return {};
        }
    }

    LauncherState state;
    state.store_path = home / "launcher.json";
    state.game_data_dir = home / "data";
    state.clients_dir = home / "clients";
    state.lock_path = lock_path;
    state.local_dir = local;
    state.exe_path = exe_path;
    (void)env_set("ZARN_DATA", path_to_utf8(state.game_data_dir));
    state.data_reason = setup_check_data();

    Result<Socket> listener = socket_listen_loopback(0);
    if (!listener) return other_error("kan geen verbinding openen: " + listener.error().message);
    Result<uint16_t> port = socket_local_port(*listener);
    if (!port) return std::move(port).error();
    state.port = *port;
    state.token = random_hex_id(32);
    {
        std::filesystem::path temporary = lock_path;
        temporary += ".tmp";
        (void)file_replace_private(lock_path, temporary, std::to_string(state.port) + " " + state.token,
                                   Flush::No);
    }
    state.store = store_load(state.store_path);
    state.page = std::make_shared<const LauncherPage>(launcher_page(state.token));
    state.last_request = LauncherClock::now();

    auto shared = std::make_shared<LauncherShared>();
    shared->state = std::move(state);

    {
        std::lock_guard lock(shared->mutex);
        LauncherState& s = shared->state;
        if (!launcher_open_window(s)) {
            console_write(ConsoleStream::Out, "Er is geen browser gevonden om de launcher te tonen. Open dit adres in "
                                              "je browser: " + launcher_page_address(s.port, s.token) + "\n");
        }
    }
    std::thread([shared] { game_watch_thread(shared); }).detach();

    ConnectionPool pool([shared](Socket socket) { launcher_handle_connection(std::move(socket), shared); });
    for (;;) {
        Result<Socket> accepted = socket_accept(*listener);
        if (accepted) {
            pool.submit(std::move(accepted).value());
        } else {
            // A failed accept (out of descriptors, say) is not the end of the
            // launcher; a short pause keeps the loop from spinning on it.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}
