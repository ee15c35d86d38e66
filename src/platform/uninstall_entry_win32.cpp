/*
 * Writes and deletes the per-user uninstall key by running reg.exe, one process per value and one
 * for the delete. Each run is waited for before the next starts, so both calls block until reg.exe
 * is done.
 */
#include "platform/uninstall_entry.h"

#include <vector>

#include "platform/files.h"
#include "platform/process.h"

namespace {

constexpr const char* kKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\RodoRedave";

// reg.exe with each argument as one argument; its outcome is ignored.
void reg_run(std::vector<std::string> args) {
    ProcessOptions options;
    options.program = "reg.exe";
    options.args = std::move(args);
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Null;
    options.stderr_mode = StdioMode::Null;
    options.window = ConsoleWindow::Hidden;
    Result<ChildProcess> child = process_start(options);
    if (child) (void)process_wait(*child);
}

}  // namespace

void uninstall_entry_write(const UninstallEntry& entry) {
    // EstimatedSize counts KiB, so 1048576 bytes are written as 1024. The program path is quoted
    // because it may hold spaces.
    const std::string values[][3] = {
        {"DisplayName", "REG_SZ", "Zarn Client"},
        {"DisplayVersion", "REG_SZ", entry.version},
        {"Publisher", "REG_SZ", "Zarn"},
        {"InstallLocation", "REG_SZ", path_to_utf8(entry.folder)},
        {"DisplayIcon", "REG_SZ", path_to_utf8(entry.icon)},
        {"UninstallString", "REG_SZ", "\"" + path_to_utf8(entry.program) + "\" --uninstall"},
        {"EstimatedSize", "REG_DWORD", std::to_string(entry.program_bytes / 1024)},
        {"NoModify", "REG_DWORD", "1"},
        {"NoRepair", "REG_DWORD", "1"},
    };
    // With /f an existing value is overwritten without a question, so writing again updates the
    // entry.
    for (const auto& [name, type, data] : values) reg_run({"add", kKey, "/v", name, "/t", type, "/d", data, "/f"});
}

void uninstall_entry_remove() { reg_run({"delete", kKey, "/f"}); }
