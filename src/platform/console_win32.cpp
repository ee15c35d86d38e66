#include "platform/console.h"

#include <windows.h>
#include <shellapi.h>

#include <mutex>
#include <vector>

#include "platform/utf16_win32.h"

namespace {

bool missing(HANDLE handle) { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }

// Whole texts stay whole when several threads print (the console is written in parts).
std::mutex g_write_lock;

void write_console(HANDLE handle, std::string_view text) {
    const std::wstring wide = utf8_to_wide(text);
    size_t done = 0;
    while (done < wide.size()) {
        // Old consoles refuse very large writes; keep each call modest.
        DWORD want = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
        // Never split a surrogate pair between two writes.
        const wchar_t last = wide[done + want - 1];
        if (want > 1 && done + want < wide.size() && last >= 0xD800 && last <= 0xDBFF) --want;
        DWORD written = 0;
        if (!WriteConsoleW(handle, wide.data() + done, want, &written, nullptr) || written == 0) return;
        done += written;
    }
}

void write_bytes(HANDLE handle, std::string_view text) {
    size_t done = 0;
    while (done < text.size()) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1u << 30));
        DWORD written = 0;
        // A closed pipe or a full disk: the text is dropped, the program goes on.
        if (!WriteFile(handle, text.data() + done, want, &written, nullptr) || written == 0) return;
        done += written;
    }
}

}  // namespace

std::vector<std::string> console_arguments(int, char**) {
    // The C runtime's argv is in the ANSI code page; the command line itself is UTF-16.
    std::vector<std::string> words;
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (list == nullptr) return words;
    for (int i = 1; i < count; ++i) {
        auto word = wide_to_utf8(list[i]);
        words.push_back(word ? std::move(*word) : std::string("\xFF"));
    }
    LocalFree(list);
    return words;
}

void console_attach_parent() {
    const bool out_missing = missing(GetStdHandle(STD_OUTPUT_HANDLE));
    const bool err_missing = missing(GetStdHandle(STD_ERROR_HANDLE));
    if (!out_missing && !err_missing) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (missing(console)) return;
    if (out_missing) SetStdHandle(STD_OUTPUT_HANDLE, console);
    if (err_missing) SetStdHandle(STD_ERROR_HANDLE, console);
}

void console_write(ConsoleStream stream, std::string_view text) {
    if (text.empty()) return;
    std::lock_guard lock(g_write_lock);
    HANDLE handle = GetStdHandle(stream == ConsoleStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (missing(handle)) return;
    // A console shows UTF-16 whatever its code page; files and pipes get the UTF-8 bytes.
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) write_console(handle, text);
    else write_bytes(handle, text);
}

std::optional<std::string> console_program_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::nullopt;
        if (length < buffer.size()) return wide_to_utf8(std::wstring_view(buffer.data(), length));
        if (buffer.size() >= 32768) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}
