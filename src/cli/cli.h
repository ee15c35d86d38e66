// The command-line dispatcher: one program file serves every role (launcher,
// installer, uninstaller, game client and the console tools `ping`, `join`, `setup`,
// `check-data`), and this picks exactly one from the words after the program name,
// runs it, prints what the console tools print, shows a message box when a windowed
// role cannot start, and turns the outcome into the exit code.
//
// Streams, message box, own path and the roles themselves come in through CliIo and
// CliRoles, so the choice can be checked in-process without starting a launcher.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "net/ping.h"
#include "net/protocol_version.h"
#include "net/session_login.h"
#include "cli/bot.h"
#include "cli/installer_role.h"

inline constexpr const char* kClientVersion = "0.40.2";
inline constexpr uint32_t kPingCommandTimeoutSeconds = 5;

enum CliExitCode : int {
    kExitSuccess = 0,
    kExitFailure = 1,  // a failing role, or stale game data
    kExitUsage = 2,    // usage, a bad player name or a bad server address
};

struct CliIo {
    std::function<void(std::string_view)> out;
    std::function<void(std::string_view)> err;
    std::function<void(std::string_view)> error_box;
    // The running program's path; nothing when it cannot be determined.
    std::optional<std::string> program_path;
};

struct CliRoles {
    std::function<Result<void>()> launcher;
    std::function<Result<void>(InstallerMode)> installer;
    // The removal that a copy of the uninstaller runs once the uninstaller has ended,
    // where a running program file cannot remove itself.
    std::function<void(const std::vector<std::string>&)> late_removal;
    std::function<Result<void>(const std::optional<std::string>&)> setup;
    std::function<std::optional<std::string>()> check_data;
    std::function<Result<void>(const std::optional<ServerAddress>&, const std::string&)> game;
    std::function<Result<std::string>(const std::string&, uint16_t, const std::string&, uint32_t&)> join;
    std::function<Result<ServerStatus>(std::string_view, uint16_t, uint32_t)> ping;
};

// The process's own streams, message box and path.
CliIo process_cli_io();
// The program's real roles.
CliRoles program_cli_roles();

// Picks and runs one role; returns the exit code. A command line holding a word that
// is not UTF-8 is a usage error (unless it starts with "--uninstall").
int run_command_line(const std::vector<std::string>& args, const CliIo& io, const CliRoles& roles);


// Whether the program file's name, without its extension and lower-cased, holds
// "setup": such a file started without arguments is the installer.
bool program_name_means_setup(std::string_view program_path);

int ping_command(std::string_view address, const CliIo& io, const CliRoles& roles);
int setup_command(const std::optional<std::string>& path, const CliIo& io, const CliRoles& roles);
// The address "-" means no server: the game starts at the title menu.
int game_command(std::string_view address, std::string_view name, const CliIo& io,
                 const CliRoles& roles);

// The status lines of `ping` for one reply, from the empty line after "Verbinden met"
// on. Server text is made safe for a terminal first.
std::string ping_status_lines(const ServerStatus& status);
