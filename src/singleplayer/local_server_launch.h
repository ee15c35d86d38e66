// A singleplayer world start carried out on a thread of its own: letting an earlier
// server go, the backup the player asked for, and the local server's start with its
// downloads and stale-server shutdown can each take minutes, and the game keeps
// drawing its frames (the progress screen) all the while.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/channel.h"
#include "base/error.h"
#include "singleplayer/local_server.h"

struct LocalServerLaunchRequest {
    std::optional<LocalServer> previous;  // stopped (up to 60 s for its save) before anything else
    std::optional<WorldEntry> world;
    std::optional<WorldCreateOptions> create;
    bool backup = false;  // copy `world` aside first
    std::string player_name;
    uint32_t render_distance = 0;
};

struct LocalServerLaunchOutcome {
    Result<LocalServer> server = other_error("geen wereld gestart");
    // What the backup left out; the caller names them in its log.
    std::vector<std::filesystem::path> skipped_in_backup;
};

// Owned by the game thread.
struct LocalServerLaunch {
    // Made, moved and freed in this library, once, not inline in every file of the game.
    LocalServerLaunch() noexcept;
    LocalServerLaunch(LocalServerLaunch&&) noexcept;
    LocalServerLaunch& operator=(LocalServerLaunch&&) noexcept;
    ~LocalServerLaunch();

    ChannelReceiver<LocalServerLaunchOutcome> outcome;
    bool cancelled = false;  // the player left the progress screen; the server is stopped once it is there
};

// Starts the work and returns at once.
LocalServerLaunch local_server_launch(LocalServerLaunchRequest request);

// The outcome once the work is done; nothing while it still runs. A worker that ended
// without one (it cannot, short of a crash) reads as a failed start.
std::optional<LocalServerLaunchOutcome> local_server_launch_poll(LocalServerLaunch& launch);

// Waits for the outcome: for the end of the game, which must not leave a server
// starting behind it with nobody to stop it.
LocalServerLaunchOutcome local_server_launch_wait(LocalServerLaunch& launch);
