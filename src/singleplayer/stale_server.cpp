/*
 * Gets a world's lock released by trying the mildest means first and going on only while the lock
 * is still held. stale_server_shutdown lets stop_recorded_server work from "server.pid" and
 * searches the running Java processes only when the lock is held after that. The lock is the sole
 * measure of success: no step returns an error, and StaleShutdown only tells what was tried. Both
 * ways of killing go through kill_if_serving, so java_command_serves_world decides about each
 * process before it is ended.
 */
#include "singleplayer/stale_server.h"

#include <chrono>

#include "base/decimal_text.h"
#include "base/lower_case.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/java_processes.h"
#include "platform/socket.h"
#include "singleplayer/rcon.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRconAttempts = 3;
constexpr auto kRconConnectTimeout = std::chrono::seconds(2);
constexpr auto kRconReplyTimeout = std::chrono::milliseconds(5000);
constexpr uint32_t kLockPollMillis = 200;

bool lock_held(const fs::path& world) { return file_locked_by_other(world / "session.lock"); }

// Returns when the lock is free or the time is up without saying which, so callers test the lock
// again. It is tested before the first sleep, so a free lock costs no wait.
void wait_for_lock(const fs::path& world, uint32_t seconds) {
    const uint64_t start = clock_monotonic_millis();
    while (lock_held(world) && (clock_monotonic_millis() - start) / 1000 < seconds) clock_sleep_millis(kLockPollMillis);
}

// One login and, when it is accepted, the save and the stop. False when it failed
// before the stop was asked.
bool rcon_stop(uint16_t port, const std::string& password) {
    // An address that starts with 127 is loopback, so the password does not leave this machine.
    SocketAddress address;
    address.bytes[0] = 127;
    address.bytes[3] = 1;
    address.port = port;
    Result<Socket> socket = socket_connect(address, kRconConnectTimeout);
    if (!socket || !socket_set_receive_timeout(*socket, kRconReplyTimeout)) return false;
    Result<int32_t> login = rcon_exchange(*socket, 1, kRconLogin, password);
    if (!login || *login == kRconRefused) return false;
    (void)rcon_exchange(*socket, 2, kRconCommand, "save-all flush");
    (void)rcon_exchange(*socket, 3, kRconCommand, "stop");
    // True means the login was accepted, not that the commands worked: their results are dropped,
    // because a server that is stopping may close the connection before it replies. The caller
    // watches the lock instead.
    return true;
}

// Ends the process only when, held, it still shows this world's server.
bool kill_if_serving(uint32_t id, const fs::path& world, const fs::path& jar) {
    // The hold comes first, so the command line that is checked and the process that is killed
    // belong together even if the id is given out again.
    std::optional<HeldProcess> held = process_hold(id);
    if (!held) return false;
    const std::optional<std::string> command = held_process_command_line(*held);
    if (!command || !java_command_serves_world(*command, world, jar)) return false;
    held_process_kill_tree(*held);
    return true;
}

void stop_recorded_server(const fs::path& world, const fs::path& singleplayer, const fs::path& jar,
                          const StaleServerLimits& limits, StaleShutdown& done) {
    const fs::path pid_file = singleplayer / "server.pid";
    Result<std::string> text = file_read_all(pid_file);
    if (!text) return;
    const std::optional<ServerPid> recorded = server_pid_parse(*text);
    // Leaving here keeps "server.pid" as it is. The paths are compared as written, so another
    // spelling of the same folder counts as another world.
    if (!recorded || path_from_utf8(recorded->world) != world || !java_process_alive(recorded->id)) return;
    if (recorded->rcon_port) {
        for (uint32_t attempt = 0; attempt < kRconAttempts; ++attempt) {
            ++done.rcon_logins;
            if (rcon_stop(*recorded->rcon_port, recorded->password)) {
                done.rcon_stop_sent = true;
                break;
            }
            clock_sleep_millis(limits.attempt_pause_millis);
        }
        // This wait also follows three failed logins. Without a port the whole stage is skipped
        // and the kill comes at once.
        wait_for_lock(world, limits.after_rcon_seconds);
    }
    // Both must hold: if the recorded process is gone but the lock is not, something else has it,
    // and the search deals with that.
    if (lock_held(world) && java_process_alive(recorded->id)) {
        done.recorded_killed = kill_if_serving(recorded->id, world, jar);
        if (done.recorded_killed) wait_for_lock(world, limits.after_kill_seconds);
    }
    path_remove_quietly(pid_file);
}

}  // namespace

std::optional<ServerPid> server_pid_parse(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Only a "\r" before a "\n" goes; a last line without "\n" keeps its bytes.
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    // Empty lines count, so an empty password still leaves the world in fourth place.
    if (lines.size() < 4) return std::nullopt;
    const std::optional<uint64_t> id = decimal_unsigned(ascii_trim(lines[0]), UINT32_MAX);
    if (!id) return std::nullopt;
    ServerPid pid;
    pid.id = static_cast<uint32_t>(*id);
    // An unusable port is no failure: the id alone is enough for the kill.
    if (const std::optional<uint64_t> port = decimal_unsigned(ascii_trim(lines[1]), UINT16_MAX)) pid.rcon_port = static_cast<uint16_t>(*port);
    pid.password = std::string(lines[2]);
    pid.world = std::string(lines[3]);
    return pid;
}

bool java_command_serves_world(std::string_view command_line, const fs::path& world, const fs::path& jar) {
    const std::string c = lower_case_text(command_line);
    const std::string n = lower_case_text(path_to_utf8(world.filename()));
    const std::string p = lower_case_text(path_to_utf8(world.parent_path()));
    const std::string j = lower_case_text(path_to_utf8(jar));
    if (c.find(j) == std::string::npos || c.find(p) == std::string::npos) return false;
    // For a folder named "base", "--world base" at the end and "--world base --x" match, but
    // "--world base2" does not.
    const std::string flag = "--world " + n;
    return c.find("--world \"" + n + "\"") != std::string::npos || c.ends_with(flag) ||
           c.find(flag + " ") != std::string::npos;
}

StaleShutdown stale_server_shutdown(const fs::path& world, const fs::path& singleplayer, const fs::path& jar,
                                    const StaleServerLimits& limits) {
    StaleShutdown done;
    stop_recorded_server(world, singleplayer, jar, limits, done);
    if (!lock_held(world)) return done;
    done.searched = true;
    std::error_code error;
    if (fs::is_regular_file(jar, error)) {
        for (const JavaProcess& java : java_processes_list()) {
            // The list may be out of date by now, so this is only a first sieve; kill_if_serving
            // checks the held process again.
            if (!java_command_serves_world(java.command_line, world, jar)) continue;
            if (kill_if_serving(java.id, world, jar)) done.search_killed.push_back(java.id);
        }
    }
    wait_for_lock(world, limits.after_kill_seconds);
    return done;
}
