/*
 * Looks for Edge and Chrome under folders named by three environment variables, and passes targets
 * to Explorer as a process with a hidden window and no standard input or output.
 */
#include "platform/app_browser.h"

#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"

std::vector<std::string> app_browser_candidates() {
    std::vector<std::string> found;
    // The folder is the outer loop, so Chrome under ProgramFiles(x86) comes before Edge under
    // ProgramFiles. An unset variable is skipped, and the list may end up empty.
    for (const char* root : {"ProgramFiles(x86)", "ProgramFiles", "LOCALAPPDATA"}) {
        const std::optional<std::string> base = env_get(root);
        if (!base) continue;
        for (const char* program : {"Microsoft\\Edge\\Application\\msedge.exe",
                                    "Google\\Chrome\\Application\\chrome.exe"}) {
            const std::filesystem::path path = path_from_utf8(*base) / path_from_utf8(program);
            if (is_file(path)) found.push_back(path_to_utf8(path));
        }
    }
    return found;
}

bool shell_open(std::string_view target) {
    ProcessOptions options;
    options.program = "explorer";
    options.args = {std::string(target)};
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Null;
    options.stderr_mode = StdioMode::Null;
    options.window = ConsoleWindow::Hidden;
    // Explorer is not tracked: the record's handles close when it goes out of scope.
    return process_start(options).ok();
}
