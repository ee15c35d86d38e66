/*
 * Runs a script in a hidden PowerShell process and turns a failed start, a failed wait or a
 * nonzero exit code into an error.
 */
#include "platform/powershell_win32.h"

#include "platform/process.h"

Result<void> powershell_run(std::string_view script, std::vector<std::pair<std::string, std::string>> env) {
    ProcessOptions options;
    options.program = "powershell.exe";
    // -Command stands last because PowerShell takes everything after it as the script.
    options.args = {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", std::string(script)};
    // With the null device as input, a script that tries to read gets end of input instead of
    // waiting.
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Null;
    options.stderr_mode = StdioMode::Null;
    options.window = ConsoleWindow::Hidden;
    options.env = std::move(env);
    Result<ChildProcess> child = process_start(options);
    if (!child) return std::move(child).error();
    Result<int> code = process_wait(*child);
    if (!code) return std::move(code).error();
    if (*code != 0) return other_error("PowerShell eindigde met " + std::to_string(*code));
    return {};
}
