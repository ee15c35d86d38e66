// The launcher role of the program: folders, the single-instance check, the local
// server with a fresh token, the store, the app window and the accept loop.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

// Returns only on failure, or with success when a running launcher took over.
Result<void> launcher_main();

// ZARN_HOME when set and not empty; else APPDATA + "Zarn Client"; else
// HOME (or ".") + ".local/share/zarn-client".
std::filesystem::path data_home_dir();
// ZARN_HOME set (even empty): the home folder + "local"; else LOCALAPPDATA +
// "Zarn Client"; else the home folder + "local".
std::filesystem::path local_data_dir();

struct LockFile {
    uint16_t port = 0;
    std::string token;
};
// The port and token of "launcher.lock": the first two whitespace-separated words, the
// port a decimal from 0 to 65535 with an optional '+'.
std::optional<LockFile> parse_lock_file(std::string_view text);

// The launcher's hold on "launcher.lock", for a restart into a new program file: let
// go just before the new program starts, so that it takes the lock instead of
// handing over to this launcher, and taken back (with this launcher's port and token
// written again) when the start failed. Both do nothing in a process that holds no
// lock.
void launcher_lock_let_go();
void launcher_lock_take_back(const std::filesystem::path& lock_path, uint16_t port, std::string_view token);
