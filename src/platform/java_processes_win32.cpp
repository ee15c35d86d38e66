/*
 * Finds, examines and ends Java processes by running the system's command line tools in hidden
 * windows and parsing their text. The tools know a process only by its id, so process_hold comes
 * first: while its handle is open the id cannot pass to another process, and
 * held_process_command_line and held_process_kill_tree can use the id for the held one. The two
 * listing functions take no hold, so their answers may be out of date once returned.
 */
#include "platform/java_processes.h"

#include <windows.h>

#include <string_view>

#include "base/decimal_text.h"
#include "base/lower_case.h"
#include "base/utf8.h"
#include "platform/process.h"

namespace {

// A tool's standard output, or nothing when it cannot be run. Its window stays hidden.
std::optional<std::string> tool_output(const std::string& program, std::vector<std::string> args) {
    ProcessOptions options;
    options.program = program;
    options.args = std::move(args);
    options.stdin_mode = StdioMode::Null;
    options.stdout_mode = StdioMode::Pipe;
    options.stderr_mode = StdioMode::Null;
    options.window = ConsoleWindow::Hidden;
    Result<ChildProcess> child = process_start(options);
    if (!child) return std::nullopt;
    CommunicateLimits limits;
    limits.timeout_millis = 60'000;
    limits.max_stdout = 16 * 1024 * 1024;
    Result<ProcessOutput> output = process_communicate(*child, {}, limits);
    // Only a run in which the tool exited by itself counts; its exit code is not looked at.
    if (!output || output->end != CommunicateEnd::Exited) return std::nullopt;
    return utf8_lossy(output->out);
}

// One line per Java process: the id, a TAB, the command line.
constexpr std::string_view kJavaQuery =
    "Get-CimInstance Win32_Process -Filter \"Name like 'java%'\" | ForEach-Object { \"$($_.ProcessId)`t$($_.CommandLine)\" }";

}  // namespace

// tasklist prints one CSV row for the id, such as "java.exe","1234", and so on; lower-cased, cut
// at the first comma and stripped of quotes it leaves java.exe. With no such process it prints a
// notice instead, which fails the name test.
bool java_process_alive(uint32_t id) {
    const std::optional<std::string> out =
        tool_output("tasklist", {"/FI", "PID eq " + std::to_string(id), "/FO", "CSV", "/NH"});
    if (!out) return false;
    std::string image = lower_case_text(*out);
    image = image.substr(0, image.find(','));
    std::string_view name = image;
    while (!name.empty() && name.front() == '"') name.remove_prefix(1);
    while (!name.empty() && name.back() == '"') name.remove_suffix(1);
    return name.size() >= 4 && name.starts_with("java");
}

std::vector<JavaProcess> java_processes_list() {
    std::vector<JavaProcess> found;
    const std::optional<std::string> out =
        tool_output("powershell", {"-NoProfile", "-NonInteractive", "-Command", std::string(kJavaQuery)});
    if (!out) return found;
    std::string_view rest = *out;
    while (!rest.empty()) {
        // Without a final newline the last line takes all that is left, and the empty rest then
        // ends the loop.
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Split at the first TAB only, since a command line may hold more of them. Lines without
        // one are skipped.
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        if (const std::optional<uint64_t> id = decimal_unsigned(ascii_trim(line.substr(0, tab)), UINT32_MAX))
            found.push_back({static_cast<uint32_t>(*id), std::string(line.substr(tab + 1))});
    }
    return found;
}

HeldProcess& HeldProcess::operator=(HeldProcess&& other) noexcept {
    if (this != &other) {
        // The old hold is released before the new one is taken over; the check above keeps a
        // self-move from closing the handle it should keep.
        if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
        id_ = other.id_;
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

HeldProcess::~HeldProcess() {
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// The SYNCHRONIZE right is what lets the later functions wait on the handle.
std::optional<HeldProcess> process_hold(uint32_t id) {
    // An open handle keeps the id from being given to a new process.
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
    // OpenProcess reports failure as null while HeldProcess marks "no handle" as -1, so null must
    // not get into one.
    if (!process) return std::nullopt;
    return HeldProcess(id, reinterpret_cast<intptr_t>(process));
}

std::optional<std::string> held_process_command_line(const HeldProcess& process) {
    if (process.handle() == -1) return std::nullopt;
    // A wait of 0 ms only asks whether the process has ended.
    if (::WaitForSingleObject(reinterpret_cast<HANDLE>(process.handle()), 0) == WAIT_OBJECT_0) return std::nullopt;
    // The list holds Java programs only, so a held process of another name yields nothing.
    for (JavaProcess& java : java_processes_list())
        if (java.id == process.id()) return std::move(java.command_line);
    return std::nullopt;
}

void held_process_kill_tree(HeldProcess& process) {
    if (process.handle() == -1) return;
    ProcessOptions options;
    options.program = "taskkill";
    // /T includes the processes it started, /F ends them by force.
    options.args = {"/PID", std::to_string(process.id()), "/T", "/F"};
    options.stdin_mode = options.stdout_mode = options.stderr_mode = StdioMode::Null;
    options.window = ConsoleWindow::Hidden;
    // taskkill is waited for first, then the held process itself for up to 5 s. If the tool cannot
    // be started, that second wait still runs.
    if (Result<ChildProcess> child = process_start(options)) (void)process_wait(*child);
    (void)::WaitForSingleObject(reinterpret_cast<HANDLE>(process.handle()), 5000);
}
