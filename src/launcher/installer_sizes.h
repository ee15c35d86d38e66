// The uninstaller page asks for its state every 300 ms, and counting the home folder
// means a look at every file in it (tens of thousands of game-data files). The counts
// are therefore kept here: the first request counts at once, and every later one
// answers with the newest finished count while a fresh count runs on its own thread.
// A change on disk shows from the next request after the count that saw it.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "launcher/installer_folders.h"

struct UninstallSizes {
    uint64_t program = 0;   // the program folder and the browser profiles
    uint64_t settings = 0;  // the rest of the home folder but its game data
    uint64_t data = 0;
    uint64_t clients = 0;
};

UninstallSizes count_uninstall_sizes(const InstallerFolders& folders);

class UninstallSizeCache {
public:
    UninstallSizeCache() = default;
    UninstallSizeCache(const UninstallSizeCache&) = delete;
    UninstallSizeCache& operator=(const UninstallSizeCache&) = delete;
    ~UninstallSizeCache();

    // The newest finished count; with `refresh`, starts the next one unless one is
    // running.
    UninstallSizes latest(const InstallerFolders& folders, bool refresh);

    // Waits for a running count, so that no listing is open while folders are removed
    // (Windows refuses to remove a folder somebody is listing).
    void settle();

private:
    std::mutex mutex_;
    std::optional<UninstallSizes> counted_;
    std::thread counter_;
    bool counting_ = false;
};
