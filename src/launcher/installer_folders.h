#pragma once

#include <filesystem>

// The folders a run works on, fixed at start-up (tests give their own).
struct InstallerFolders {
    std::filesystem::path install_dir;   // where a new install goes by default
    std::filesystem::path program_dir;   // the folder of the running program file
    std::filesystem::path program_file;  // the running program file
    std::filesystem::path home_dir;      // launcher.json, clients, data
    std::filesystem::path local_dir;     // the app windows' browser profiles
};
