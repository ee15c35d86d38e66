#include "platform/process.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/env.h"
#include "platform/os_error.h"
#include "platform/process_release.h"
#include "platform/utf16_win32.h"

namespace {

Error last_error() { return os_error(GetLastError()); }

HANDLE as_handle(intptr_t value) { return reinterpret_cast<HANDLE>(value); }
bool valid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// The exit code of a child ended by process_kill: what a shell reports for SIGKILL,
// so both platforms tell the same story.
constexpr UINT kKilledExitCode = 128 + 9;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// "C:\..." or "\\server\..." (and "\\?\..."); "\x" and "C:x" hang on the current drive.
bool is_absolute(std::string_view path) {
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
        is_separator(path[2]))
        return true;
    return path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]);
}

bool has_extension(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot != std::string_view::npos && dot != 0 && dot + 1 < name.size();
}

bool ends_with_ci(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])));
        if (a != suffix[i]) return false;
    }
    return true;
}

bool is_regular_file(const std::string& path) {
    auto wide = utf8_to_wide_exact(path);
    if (!wide) return false;
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// One word of a command line, quoted so that CommandLineToArgvW and the C runtime
// give it back unchanged: backslashes count only before a quote.
void append_quoted(std::wstring& line, const std::wstring& word) {
    if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += word;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
        else line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

bool same_name(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return std::towupper(x) == std::towupper(y); });
}

// This program's environment with the given variables set or replaced; names compare
// without case, as Windows does.
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& changes,
                               const std::vector<std::string>& removed) {
    std::vector<std::wstring> entries;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) entries.emplace_back(p);
        FreeEnvironmentStringsW(block);
    }
    const auto drop = [&](const std::wstring& wide_key) {
        std::erase_if(entries, [&](const std::wstring& entry) {
            // Entries of the form "=C:=C:\..." keep per-drive folders; their '=' is not a separator.
            const size_t eq = entry.find(L'=', 1);
            return same_name(std::wstring_view(entry).substr(0, eq), wide_key);
        });
    };
    for (const std::string& key : removed) drop(utf8_to_wide(key));
    for (const auto& [key, value] : changes) {
        const std::wstring wide_key = utf8_to_wide(key);
        drop(wide_key);
        entries.push_back(wide_key + L"=" + utf8_to_wide(value));
    }
    std::wstring out;
    for (const auto& entry : entries) {
        out += entry;
        out += L'\0';
    }
    out += L'\0';
    return out;
}

// Handles made inheritable for one start, closed when it is over.
struct HandleList {
    std::vector<HANDLE> handles;
    ~HandleList() {
        for (HANDLE h : handles)
            if (valid(h)) CloseHandle(h);
    }
};

Result<void> make_pipe(HANDLE& read_end, HANDLE& write_end, bool child_reads) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return last_error();
    // Only the child's end may be inherited.
    HANDLE ours = child_reads ? write_end : read_end;
    SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
    return {};
}

// Starting children is serialised: a handle made inheritable for one child must not
// slip into another started at the same moment by another thread.
std::mutex g_start_lock;

}  // namespace

Pipe& Pipe::operator=(Pipe&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

void Pipe::close() {
    if (handle_ != -1) {
        CloseHandle(as_handle(handle_));
        handle_ = -1;
    }
}

Result<size_t> Pipe::read(std::span<uint8_t> out) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(out.size(), 1u << 30));
    DWORD got = 0;
    if (!ReadFile(as_handle(handle_), out.data(), want, &got, nullptr)) {
        const DWORD code = GetLastError();
        // The writer closed its end: the end of the stream, not a failure.
        if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return size_t{0};
        return os_error(code);
    }
    return static_cast<size_t>(got);
}

Result<void> Pipe::write_all(std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(as_handle(handle_), bytes.data() + done, want, &written, nullptr)) return last_error();
        done += written;
    }
    return {};
}

// Closing the process handle does not end the child; it only lets the system forget it.
void process_release_child(ChildProcess& child) {
    if (child.handle != -1) CloseHandle(as_handle(child.handle));
    child.handle = -1;
}

std::optional<std::string> find_program(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (name.find_first_of("/\\") != std::string_view::npos || (name.size() >= 2 && name[1] == ':'))
        return std::string(name);
    auto path = env_get("PATH");
    if (!path) return std::nullopt;
    // A bare name means the program file; Windows would add ".exe" itself.
    std::vector<std::string> names;
    if (has_extension(name)) names.emplace_back(name);
    names.push_back(std::string(name) + ".exe");
    std::string_view rest = *path;
    while (true) {
        const size_t semicolon = rest.find(';');
        std::string_view entry = rest.substr(0, semicolon);
        // Empty and relative entries name the current folder or something under it.
        if (is_absolute(entry)) {
            std::string folder(entry);
            if (!is_separator(folder.back())) folder += '\\';
            for (const auto& candidate : names)
                if (is_regular_file(folder + candidate)) return folder + candidate;
        }
        if (semicolon == std::string_view::npos) break;
        rest.remove_prefix(semicolon + 1);
    }
    return std::nullopt;
}

Result<ChildProcess> process_start(const ProcessOptions& options) {
    auto found = find_program(options.program);
    if (!found) return os_error(ERROR_FILE_NOT_FOUND);
    // A path without an extension names the program file, as a bare name does.
    if (!has_extension(*found) && !is_regular_file(*found) && is_regular_file(*found + ".exe")) *found += ".exe";
    // A batch file runs under cmd.exe, which reads its command line by other rules
    // than the quoting below: an argument could turn into a second command.
    if (ends_with_ci(*found, ".bat") || ends_with_ci(*found, ".cmd")) return os_error(ERROR_BAD_EXE_FORMAT);

    auto wide_program = utf8_to_wide_exact(*found);
    if (!wide_program || wide_program->find(L'"') != std::wstring::npos) return os_error(ERROR_INVALID_PARAMETER);
    // A relative path is meant from this program's folder, also when the child is
    // given another working folder.
    if (!is_absolute(*found)) {
        wchar_t full[MAX_PATH * 4];
        const DWORD length = GetFullPathNameW(wide_program->c_str(), std::size(full), full, nullptr);
        if (length == 0 || length >= std::size(full)) return last_error();
        wide_program->assign(full, length);
    }

    // The first word is read by simpler rules (no escapes), so it is always quoted whole.
    auto shown_name = utf8_to_wide_exact(options.program);
    if (!shown_name || shown_name->find(L'"') != std::wstring::npos) return os_error(ERROR_INVALID_PARAMETER);
    std::wstring command_line = L"\"" + *shown_name + L"\"";
    for (const auto& arg : options.args) {
        if (arg.find('\0') != std::string::npos) return os_error(ERROR_INVALID_PARAMETER);
        command_line += L' ';
        append_quoted(command_line, utf8_to_wide(arg));
    }

    std::optional<std::wstring> working_dir;
    if (!options.working_dir.empty()) {
        working_dir = utf8_to_wide_exact(options.working_dir);
        if (!working_dir) return os_error(ERROR_INVALID_PARAMETER);
    }
    std::optional<std::wstring> environment;
    if (!options.env.empty() || !options.env_remove.empty())
        environment = environment_block(options.env, options.env_remove);

    std::lock_guard start_lock(g_start_lock);
    HandleList inherited;  // the child's ends, closed here after the start
    HANDLE ours[3] = {nullptr, nullptr, nullptr};
    struct OursGuard {
        HANDLE* h;
        bool keep = false;
        ~OursGuard() {
            if (!keep)
                for (int i = 0; i < 3; ++i)
                    if (valid(h[i])) CloseHandle(h[i]);
        }
    } ours_guard{ours};

    const StdioMode modes[3] = {options.stdin_mode, options.stdout_mode, options.stderr_mode};
    const DWORD std_ids[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE theirs[3] = {nullptr, nullptr, nullptr};
    for (int stream = 0; stream < 3; ++stream) {
        if (modes[stream] == StdioMode::Pipe) {
            HANDLE read_end = nullptr, write_end = nullptr;
            TRY(make_pipe(read_end, write_end, stream == 0));
            ours[stream] = stream == 0 ? write_end : read_end;
            theirs[stream] = stream == 0 ? read_end : write_end;
            inherited.handles.push_back(theirs[stream]);
        } else if (modes[stream] == StdioMode::Null) {
            SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
            HANDLE null = CreateFileW(L"NUL", stream == 0 ? GENERIC_READ : GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
            if (!valid(null)) return last_error();
            theirs[stream] = null;
            inherited.handles.push_back(null);
        } else {
            // The parent's own stream, copied as an inheritable handle (the original may
            // not be inheritable, and a windowed program may have none at all).
            HANDLE parent = GetStdHandle(std_ids[stream]);
            HANDLE copy = nullptr;
            if (valid(parent) &&
                DuplicateHandle(GetCurrentProcess(), parent, GetCurrentProcess(), &copy, 0, TRUE,
                                DUPLICATE_SAME_ACCESS)) {
                theirs[stream] = copy;
                inherited.handles.push_back(copy);
            }
        }
    }

    // Only the three streams are inherited, never another handle of this program.
    std::vector<HANDLE> to_inherit;
    for (HANDLE h : theirs)
        if (valid(h) && std::find(to_inherit.begin(), to_inherit.end(), h) == to_inherit.end())
            to_inherit.push_back(h);
    SIZE_T attribute_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attribute_size);
    std::vector<uint8_t> attribute_storage(attribute_size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_storage.data());
    bool have_attributes = false;
    if (!to_inherit.empty() && InitializeProcThreadAttributeList(attributes, 1, 0, &attribute_size)) {
        have_attributes = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, to_inherit.data(),
                                                    to_inherit.size() * sizeof(HANDLE), nullptr, nullptr) != 0;
        if (!have_attributes) DeleteProcThreadAttributeList(attributes);
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = have_attributes ? sizeof(STARTUPINFOEXW) : sizeof(STARTUPINFOW);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = theirs[0];
    startup.StartupInfo.hStdOutput = theirs[1];
    startup.StartupInfo.hStdError = theirs[2];
    if (have_attributes) startup.lpAttributeList = attributes;

    DWORD flags = CREATE_UNICODE_ENVIRONMENT;
    if (have_attributes) flags |= EXTENDED_STARTUPINFO_PRESENT;
    if (options.window == ConsoleWindow::Hidden) flags |= CREATE_NO_WINDOW;

    PROCESS_INFORMATION info{};
    const BOOL started =
        CreateProcessW(wide_program->c_str(), command_line.data(), nullptr, nullptr, !to_inherit.empty(), flags,
                       environment ? environment->data() : nullptr, working_dir ? working_dir->c_str() : nullptr,
                       &startup.StartupInfo, &info);
    const DWORD start_error = GetLastError();
    if (have_attributes) DeleteProcThreadAttributeList(attributes);
    if (!started) return os_error(start_error);
    CloseHandle(info.hThread);

    ChildProcess child;
    child.id = info.dwProcessId;
    child.handle = reinterpret_cast<intptr_t>(info.hProcess);
    if (valid(ours[0])) child.stdin_pipe = Pipe(reinterpret_cast<intptr_t>(ours[0]));
    if (valid(ours[1])) child.stdout_pipe = Pipe(reinterpret_cast<intptr_t>(ours[1]));
    if (valid(ours[2])) child.stderr_pipe = Pipe(reinterpret_cast<intptr_t>(ours[2]));
    ours_guard.keep = true;
    return child;
}

namespace {

Result<std::optional<int>> wait_for(ChildProcess& child, DWORD millis) {
    if (child.exit_code) return std::optional<int>(*child.exit_code);
    if (child.handle == -1) return os_error(ERROR_INVALID_HANDLE);
    const DWORD waited = WaitForSingleObject(as_handle(child.handle), millis);
    if (waited == WAIT_TIMEOUT) return std::optional<int>();
    if (waited != WAIT_OBJECT_0) return last_error();
    DWORD code = 0;
    if (!GetExitCodeProcess(as_handle(child.handle), &code)) return last_error();
    child.exit_code = static_cast<int>(code);
    return std::optional<int>(*child.exit_code);
}

}  // namespace

Result<int> process_wait(ChildProcess& child) {
    auto code = TRY(wait_for(child, INFINITE));
    return *code;
}

Result<std::optional<int>> process_try_wait(ChildProcess& child) { return wait_for(child, 0); }

Result<void> process_kill(ChildProcess& child) {
    if (child.exit_code) return {};
    if (child.handle == -1) return os_error(ERROR_INVALID_HANDLE);
    if (!TerminateProcess(as_handle(child.handle), kKilledExitCode)) {
        const DWORD code = GetLastError();
        // Refused because it has already ended: nothing left to do.
        if (WaitForSingleObject(as_handle(child.handle), 0) == WAIT_OBJECT_0) return {};
        return os_error(code);
    }
    return {};
}

Result<ProcessOutput> process_communicate(ChildProcess& child, std::string_view input,
                                          const CommunicateLimits& limits) {
    // Anonymous pipes have no readiness waits on Windows: each stream gets its own
    // thread, so none of them can fill up while another is being served.
    ProcessOutput output;
    std::atomic<bool> too_large{false};
    const HANDLE process = as_handle(child.handle);

    std::thread writer;
    if (child.stdin_pipe.is_open()) {
        writer = std::thread([&pipe = child.stdin_pipe, input] {
            // A child that stops reading makes this fail; its output tells the story.
            (void)pipe.write_all(std::span(reinterpret_cast<const uint8_t*>(input.data()), input.size()));
            pipe.close();
        });
    }
    auto drain = [&](Pipe& pipe, std::string& sink, size_t cap, bool is_out) {
        uint8_t buffer[16384];
        for (;;) {
            auto got = pipe.read(buffer);
            if (!got.ok() || got.value() == 0) break;
            const size_t n = got.value();
            const size_t room = cap - std::min(cap, sink.size());
            sink.append(reinterpret_cast<const char*>(buffer), std::min(room, n));
            if (is_out && n > room && !too_large.exchange(true)) TerminateProcess(process, kKilledExitCode);
        }
        pipe.close();
    };
    std::thread err_reader;
    if (child.stderr_pipe.is_open())
        err_reader = std::thread([&] { drain(child.stderr_pipe, output.err, limits.max_stderr, false); });
    std::thread out_reader;
    if (child.stdout_pipe.is_open())
        out_reader = std::thread([&] { drain(child.stdout_pipe, output.out, limits.max_stdout, true); });

    bool timed_out = false;
    if (limits.timeout_millis != 0) {
        const uint64_t deadline = clock_monotonic_millis() + limits.timeout_millis;
        for (;;) {
            const uint64_t now = clock_monotonic_millis();
            const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(std::min<uint64_t>(deadline - now, 0x7FFFFFFE));
            const DWORD waited = WaitForSingleObject(process, left);
            if (waited == WAIT_OBJECT_0) break;
            if (waited == WAIT_TIMEOUT && left == 0) {
                if (!too_large.load()) {
                    timed_out = true;
                    TerminateProcess(process, kKilledExitCode);
                }
                break;
            }
            if (waited != WAIT_TIMEOUT) break;
        }
    }
    // The readers end when the child's ends of the pipes are closed, which happens
    // at the latest when the child has ended.
    if (out_reader.joinable()) out_reader.join();
    if (err_reader.joinable()) err_reader.join();
    if (writer.joinable()) writer.join();

    if (too_large.load()) output.end = CommunicateEnd::OutputTooLarge;
    else if (timed_out) output.end = CommunicateEnd::TimedOut;
    output.exit_code = TRY(process_wait(child));
    return output;
}
