// The launcher's one long-running job at a time (fetching the game data, an update)
// as the page shows it, and the play request a setup run carries out when it ends.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct PlayRequest {
    std::string client_id;
    std::string server;
};

struct LauncherTask {
    std::string kind;  // "setup" or "update"
    std::string title;
    std::vector<std::string> lines;  // the newest 200, oldest first
    float progress = 0.0f;           // 0 to 1; never lowered while the task runs
    bool done = false;
    bool ok = false;
    std::optional<PlayRequest> pending_play;
};
