// What the installer's and uninstaller's threads share: one record behind one mutex,
// reached through a reference-counted handle.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/installer_folders.h"
#include "launcher/installer_sizes.h"
#include "launcher/state.h"
#include "platform/process.h"

struct InstallerState {
    std::optional<ChildProcess> app_window;
    std::optional<std::filesystem::path> forwarder;
    std::string token;
    std::string step;
    std::vector<std::string> lines;
    std::vector<std::string> notes;
    std::optional<std::string> error;
    std::optional<std::filesystem::path> launch_path;
    float progress = 0;
    bool busy = false;
    bool done = false;
    std::optional<std::string> latest;
    std::optional<std::string> update_server;
    uint16_t port = 0;
    bool uninstall = false;
    // The uninstall removed the home folder's entries: the late removal takes the
    // home folder too once it is empty.
    bool full_removal = false;
    InstallerFolders folders;
    std::shared_ptr<const LauncherPage> page;
    std::shared_ptr<UninstallSizeCache> sizes = std::make_shared<UninstallSizeCache>();
};

struct InstallerShared {
    std::mutex mutex;
    InstallerState state;
};

using InstallerHandle = std::shared_ptr<InstallerShared>;

// Sets the progress and the step text and adds the text to the run's lines.
void installer_set_step(InstallerShared& shared, float progress, std::string_view text);

// The end of a run, in one update: success (no error) ends at "Klaar".
void installer_finish_run(InstallerShared& shared, std::optional<std::string> error, std::vector<std::string> notes,
                          std::optional<std::filesystem::path> launch_path);
