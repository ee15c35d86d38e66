// Clearing away a server that still holds a world's "session.lock" from an earlier
// run: first the client's own earlier server (named in "server.pid") is asked over
// RCON to save and stop, then that process is ended, then any Java process whose
// command line shows it serves this world with this client's server jar. Before any
// process is ended it is held and its command line read again, so a process that
// only happens to have the recorded id (after a restart, say, the player's editor)
// is never touched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ServerPid {
    uint32_t id = 0;
    std::optional<uint16_t> rcon_port;  // none when the line is not a number
    std::string password;
    std::string world;  // as written
};

// The four lines of "server.pid"; nothing when there are fewer or the first is not a
// process id.
std::optional<ServerPid> server_pid_parse(std::string_view text);

// Whether a Java command line (letter case ignored) runs `jar` on the world: it holds
// the jar's path, the world's parent folder and "--world" with the world's folder
// name, quoted, last, or followed by a blank.
bool java_command_serves_world(std::string_view command_line, const std::filesystem::path& world,
                               const std::filesystem::path& jar);

// How long each stage waits for the lock to go; the tests shorten them.
struct StaleServerLimits {
    uint32_t after_rcon_seconds = 30;
    uint32_t after_kill_seconds = 10;
    uint32_t attempt_pause_millis = 500;
};

// What was done, for the tests and the log.
struct StaleShutdown {
    uint32_t rcon_logins = 0;     // login attempts made
    bool rcon_stop_sent = false;  // "save-all flush" and "stop" after a login
    bool recorded_killed = false;
    bool searched = false;  // the search over all Java processes ran
    std::vector<uint32_t> search_killed;
};

// Called while the world's lock is held; whether it is free afterwards is the
// caller's to test.
StaleShutdown stale_server_shutdown(const std::filesystem::path& world, const std::filesystem::path& singleplayer,
                                    const std::filesystem::path& jar, const StaleServerLimits& limits = {});
