/*
 * Chooses one role from the argument words, checks the address and player name where the role
 * needs them, runs it and maps the outcome to an exit code. run_command_line is the entry point;
 * it calls small wrappers that reach the outside only through the callbacks in CliIo and CliRoles.
 * process_cli_io and program_cli_roles fill those callbacks with the real console and the real
 * work. Error messages pass through one terminal filter before they are shown.
 */
#include "cli/cli.h"

#include <filesystem>

#include "foundation/folders.h"
#include "gamedata/block_table_build.h"
#include "gamedata/check_data.h"
#include "gamedata/setup.h"
#include "launcher/installer_work.h"
#include "platform/console.h"
#include "base/terminal_text.h"

namespace {

// The message box headings end in two line feeds, which leave an empty line before the error text
// appended to them.
constexpr const char* kLauncherFailed = "De launcher kon niet starten:\n\n";
constexpr const char* kUninstallFailed = "Het verwijderen kon niet starten:\n\n";
constexpr const char* kBadName = "Fout: een spelersnaam is 1 tot 16 letters, cijfers of underscores\n";

// Error texts carry outside text: a service's answer, a curl or system message, a
// file or entry name from a download. They reach the terminal only filtered.
std::string shown(const Error& error) { return terminal_safe_text(error.message); }

// Goes to the error stream, so standard output stays empty on a usage error. The list is shorter
// than what run_command_line accepts: "launcher", "menu", "check-data" and the words starting with
// "--" are not in it.
void print_usage(const CliIo& io) {
    io.err(std::string("Zarn Client ") + kClientVersion + " (Minecraft " + kMinecraftVersion + ", protocol " +
           std::to_string(kProtocolVersion) + ")\n");
    io.err("\n");
    io.err("Gebruik:\n");
    io.err("  zarn ping <serveradres[:poort]>          status van een server\n");
    io.err("  zarn join <serveradres[:poort]> <naam>   inloggen op een testserver (alleen tekst)\n");
    io.err("  zarn play <serveradres[:poort]> <naam>   inloggen en de wereld zien\n");
    io.err("  zarn setup                               texturen en blokgegevens ophalen (eenmalig)\n");
}

int usage(const CliIo& io) {
    print_usage(io);
    return kExitUsage;
}

int run_launcher(const CliIo& io, const CliRoles& roles) {
    Result<void> result = roles.launcher();
    if (result) return kExitSuccess;
    io.error_box(kLauncherFailed + shown(result.error()));
    return kExitFailure;
}

int run_installer(InstallerMode mode, const CliIo& io, const CliRoles& roles) {
    Result<void> result = roles.installer(mode);
    if (mode == InstallerMode::Uninstall) {
        // Every outcome of the uninstaller ends with 0; a failure is only shown.
        if (!result) io.error_box(kUninstallFailed + shown(result.error()));
        return kExitSuccess;
    }
    if (result) return kExitSuccess;
    io.error_box(kLauncherFailed + shown(result.error()));
    return kExitFailure;
}

// The role's answer is inverted from the usual optional: nothing means the data is in order, a
// text is the reason it has to be fetched again. That reason is a normal result, so it goes to
// standard output, with exit code 1.
int check_data_command(const CliIo& io, const CliRoles& roles) {
    std::optional<std::string> reason = roles.check_data();
    if (!reason) return kExitSuccess;
    io.out("Spelbestanden moeten (opnieuw) worden opgehaald: " + terminal_safe_text(*reason) + "\n");
    return kExitFailure;
}

// Both inputs are checked before any connection is made, the address first, so when both are bad
// only the address is reported.
int join_command(std::string_view address_text, std::string_view name, const CliIo& io,
                 const CliRoles& roles) {
    Result<ServerAddress> address = parse_server_address(address_text);
    if (!address) {
        io.err("Fout: " + shown(address.error()) + "\n");
        return kExitUsage;
    }
    if (!player_name_is_valid(name)) {
        io.err(kBadName);
        return kExitUsage;
    }
    io.out("Verbinden met " + address->host + ":" + std::to_string(address->port) + " als " + std::string(name) + " ...\n");
    // Lives here because the role takes it by reference; it starts at zero for each join.
    uint32_t last_chunks_printed = 0;
    Result<std::string> end = roles.join(address->host, address->port, std::string(name), last_chunks_printed);
    // A close by the server is a value holding its reason and exits with 0; only an error from the
    // session exits with 1.
    if (!end) {
        io.err("Verbinding verbroken: " + shown(end.error()) + "\n");
        return kExitFailure;
    }
    io.out("Verbinding gesloten door de server: " + terminal_safe_text(end.value()) + "\n");
    return kExitSuccess;
}

}  // namespace

// Only the file name counts, not its folders: "/setup/zarn" does not match, "Zarn-Setup.exe"
// becomes "zarn-setup" and does.
bool program_name_means_setup(std::string_view program_path) {
    std::string name = std::filesystem::path(program_path).filename().string();
    size_t dot = name.rfind('.');
    // Cuts at the last dot only, so "setup.1.exe" becomes "setup.1". A leading dot does not start
    // an extension: ".setup" stays whole and matches.
    if (name != ".." && dot != std::string::npos && dot != 0) name.resize(dot);
    // Folds ASCII letters only, independent of the locale.
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name.find("setup") != std::string::npos;
}

// Builds the whole reply as one text without printing, so it can be checked apart from a
// connection.
std::string ping_status_lines(const ServerStatus& status) {
    std::string description(trim_white_space(terminal_safe_text(status.description_text)));
    // Keeps a description of several lines on the one "Server" line: "A", line feed, "B" becomes
    // "A | B".
    std::string one_line;
    for (char c : description) {
        if (c == '\n') {
            one_line += " | ";
        } else {
            one_line += c;
        }
    }
    // The cast cuts off the fraction: 1.9 ms is shown as 1.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(status.latency).count();
    std::string lines = "\n";
    lines += "  Server    " + one_line + "\n";
    lines += "  Versie    " + terminal_safe_text(status.version_name) + " (protocol " +
             std::to_string(status.protocol_version) + ")\n";
    lines += "  Spelers   " + std::to_string(status.players_online) + " / " + std::to_string(status.players_max) + "\n";
    lines += "  Ping      " + std::to_string(millis) + " ms\n";
    // Another protocol only adds a notice; ping_command still returns success.
    if (status.protocol_version != kProtocolVersion) {
        lines += "\n";
        lines += "  Let op: deze server gebruikt een ander protocol dan Tovi (" + std::to_string(kProtocolVersion) + ").\n";
    }
    return lines;
}

// A malformed address exits with 2 before any connection; a failed ping exits with 1.
int ping_command(std::string_view address_text, const CliIo& io, const CliRoles& roles) {
    Result<ServerAddress> address = parse_server_address(address_text);
    if (!address) {
        io.err("Fout: " + shown(address.error()) + "\n");
        return kExitUsage;
    }
    io.out("Verbinden met " + address->host + ":" + std::to_string(address->port) + " ...\n");
    Result<ServerStatus> status = roles.ping(address->host, address->port, kPingCommandTimeoutSeconds);
    if (!status) {
        io.err("Kon de server niet bereiken: " + shown(status.error()) + "\n");
        return kExitFailure;
    }
    io.out(ping_status_lines(status.value()));
    return kExitSuccess;
}

// Without a path the role receives nothing, and is left to find its own input.
int setup_command(const std::optional<std::string>& path, const CliIo& io, const CliRoles& roles) {
    Result<void> result = roles.setup(path);
    if (result) return kExitSuccess;
    // Sets the error apart from whatever setup printed before it failed.
    io.err("\n");
    io.err("Setup is niet gelukt: " + shown(result.error()) + "\n");
    return kExitFailure;
}

int game_command(std::string_view address_text, std::string_view name, const CliIo& io,
                 const CliRoles& roles) {
    std::optional<ServerAddress> server;
    // "-" skips the parser and leaves the server empty. The "menu" command passes it, and "play -
    // <name>" takes the same route.
    if (address_text != "-") {
        Result<ServerAddress> address = parse_server_address(address_text);
        if (!address) {
            io.err("Fout: " + shown(address.error()) + "\n");
            return kExitUsage;
        }
        server = std::move(address.value());
    }
    // The name is checked even when no server is given.
    if (!player_name_is_valid(name)) {
        io.err(kBadName);
        return kExitUsage;
    }
    Result<void> result = roles.game(server, std::string(name));
    if (result) return kExitSuccess;
    io.err("Fout: " + shown(result.error()) + "\n");
    return kExitFailure;
}

// The order of the tests matters: the uninstall words come before the UTF-8 check and the limit on
// the number of words, and the later branches count on the earlier ones for how many words there
// are.
int run_command_line(const std::vector<std::string>& args, const CliIo& io, const CliRoles& roles) {
    const size_t n = args.size();
    // Further words are ignored here, whatever they hold.
    if (n >= 1 && args[0] == "--uninstall") return run_installer(InstallerMode::Uninstall, io, roles);
    if (n >= 1 && args[0] == "--remove-after") {
        // Passes on the words after the first unchanged. The exit code is 0 whether or not the
        // role is set.
        if (roles.late_removal) roles.late_removal(std::vector<std::string>(args.begin() + 1, args.end()));
        return kExitSuccess;
    }
    for (const std::string& word : args) {
        if (!text_is_utf8(word)) return usage(io);
    }
    // The file name decides only when there are no arguments, so a file named "setup.exe" still
    // runs "ping <address>" as a ping. With an unknown path the choice falls to the launcher.
    const bool named_setup = n == 0 && io.program_path && program_name_means_setup(*io.program_path);
    if ((n == 1 && args[0] == "--setup") || named_setup) {
        return run_installer(InstallerMode::Install, io, roles);
    }
    if (n > 3) return usage(io);
    // Handles the empty command line, so args[0] exists from here on.
    if (n == 0 || (n == 1 && args[0] == "launcher")) return run_launcher(io, roles);
    const std::string& command = args[0];
    if (n == 1) {
        if (command == "setup") return setup_command(std::nullopt, io, roles);
        if (command == "check-data") return check_data_command(io, roles);
        return usage(io);
    }
    if (n == 2) {
        if (command == "setup") return setup_command(args[1], io, roles);
        if (command == "ping") return ping_command(args[1], io, roles);
        if (command == "menu") return game_command("-", args[1], io, roles);
        return usage(io);
    }
    // Exactly three words are left at this point.
    if (command == "join") return join_command(args[1], args[2], io, roles);
    if (command == "play") return game_command(args[1], args[2], io, roles);
    return usage(io);
}

// The program path is looked up once, here; the streams and the box are called anew for each text.
CliIo process_cli_io() {
    CliIo io;
    io.out = [](std::string_view text) { console_write(ConsoleStream::Out, text); };
    io.err = [](std::string_view text) { console_write(ConsoleStream::Err, text); };
    io.error_box = [](std::string_view text) { show_error_box(text); };
    io.program_path = console_program_path();
    return io;
}

CliRoles program_cli_roles() {
    CliRoles roles;
    roles.launcher = launcher_main;
    roles.installer = [](InstallerMode mode) { return installer_main(mode); };
    roles.late_removal = installer_late_removal;
    roles.setup = [](const std::optional<std::string>& jar) {
        // Loads the block table only to hand back its summary; the table itself is dropped. The
        // return type is spelled out so that TRY can return a load error from the lambda.
        auto load_table = [](const std::filesystem::path& data) -> Result<std::string> {
            BlockStateTable table = TRY(blocks_load(data));
            return std::move(table.summary);
        };
        return setup_run(jar, SetupContext{progress_to_stdout(), load_table});
    };
    roles.check_data = setup_check_data;
    roles.game = game_run;
    roles.join = session_run_bot;
    roles.ping = [](std::string_view host, uint16_t port, uint32_t timeout_seconds) {
        return server_status_ping(host, port, timeout_seconds);
    };
    return roles;
}
