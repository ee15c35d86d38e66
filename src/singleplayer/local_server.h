// The one local server the game runs for singleplayer: the official server jar under
// Java on 127.0.0.1, started for a chosen or a new world, stopped with "stop" on its
// console and ended by force when it does not listen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/channel.h"
#include "base/error.h"
#include "menu/world_entry.h"
#include "platform/process.h"
#include "singleplayer/server_config.h"
#include "singleplayer/server_output.h"

inline constexpr std::string_view kServerVersion = "26.3";
inline constexpr int32_t kHighestDataVersion = 5023;

// Time as the handle sees it; tests replace both to stop, kill and drop without
// waiting a minute.
struct LocalServerClock {
    std::function<uint64_t()> now_millis;
    std::function<void(uint32_t)> sleep_millis;
};
LocalServerClock local_server_system_clock();

// Owned by the game thread. Moving is fine; destroying it is local_server_drop.
struct LocalServer {
    LocalServer() = default;
    LocalServer(LocalServer&&) noexcept;  // defined beside the assignment, not in every file that moves one
    LocalServer& operator=(LocalServer&& other) noexcept;
    ~LocalServer();

    WorldEntry world;
    Pipe console;
    ChannelReceiver<LocalServerEvent> events;
    std::optional<uint64_t> stop_requested_at;  // milliseconds of `clock`
    std::shared_ptr<SharedChild> child;
    std::shared_ptr<LocalServerFlags> flags;
    uint16_t port = 0;
    LocalServerClock clock = local_server_system_clock();
};

// The world to play (an existing one), or the options of one to create (or both:
// the world names the folder, the options still give the generation settings).
// Blocks while Java or the jar downloads. The first event waiting on the handle is
// Progress "Server starten...".
Result<LocalServer> local_server_start(const std::optional<WorldEntry>& world,
                                       const std::optional<WorldCreateOptions>& create,
                                       const std::string& player_name, uint32_t render_distance);

// The server's command line after the program, in order.
std::vector<std::string> local_server_arguments(const std::filesystem::path& jar, const WorldEntry& world,
                                                uint16_t game_port, bool bonus_chest);

// Whether the server has ended and the watcher's work is done. The final Stopped or
// Failed event is sent before this turns true, so an owner that polls once more after
// seeing it always gets that event before it drops the handle.
bool local_server_exited(const LocalServer& server);

// Every event waiting now, oldest first; never blocks.
std::vector<LocalServerEvent> local_server_poll_events(LocalServer& server);

// Writes "stop" to the console the first time; later calls do nothing.
void local_server_request_stop(LocalServer& server);

// Ends the process when a stop was asked more than 60 s ago and it still runs.
void local_server_kill_if_overdue(LocalServer& server);

// Asks for the stop (once), waits up to `seconds` for the end, then ends the process.
void local_server_stop_wait(LocalServer& server, uint64_t seconds);

// What the destructor does: when the server still runs, stop it and wait up to 45 s
// (so the world is saved), then let everything go.
void local_server_drop(LocalServer& server);

// Whether another program holds the world's "session.lock" (a server still on it).
bool session_lock_held(const std::filesystem::path& world_path);
