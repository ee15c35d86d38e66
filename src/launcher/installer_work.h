// The installer's and the uninstaller's work, each on a worker thread of its own,
// reporting every step into the shared state.
#pragma once

#include <filesystem>

#include "launcher/installer_state.h"

struct InstallChoice {
    std::filesystem::path folder;
    bool desktop = true;
    bool start_menu = true;
    bool taskbar = false;
};

void installer_install(const InstallerHandle& shared, const InstallChoice& choice);

void installer_uninstall(const InstallerHandle& shared, bool full, bool keep_data);

// After a finished uninstall, as the program ends: removes what only goes once the
// program has stopped (the program file, "install.json", the browser profiles, the
// emptied folders). Where a running program file cannot be removed, a copy of the
// program in the temporary folder does it once this process has ended. The caller
// holds the lock.
void installer_self_delete(const InstallerState& state);

// The removal that that copy runs: waits for the process, then removes. The
// arguments are the process id, the program folder, the program file, the local
// folder and, in the full mode, the home folder.
void installer_late_removal(const std::vector<std::string>& args);
