// The entry in the system's list of installed programs, from which the user can
// start the uninstaller. Linux has no such list for programs in the home folder:
// there both calls do nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

struct UninstallEntry {
    std::string version;
    std::filesystem::path folder;
    std::filesystem::path program;
    std::filesystem::path icon;
    uint64_t program_bytes = 0;
};

// Failures are ignored: the program works without the entry.
void uninstall_entry_write(const UninstallEntry& entry);
void uninstall_entry_remove();
