#include "platform/console_input.h"

#include <windows.h>
#include <io.h>


namespace {

ConsoleLine read_console(ConsoleInput& input, HANDLE handle) {
    wchar_t chunk[1024];
    for (;;) {
        ConsoleLine line;
        if (console_take_wide_line(input, line)) return line;
        if (input.ended) return ConsoleLine{ConsoleLineEnd::EndOfInput, {}};
        // An endless line of units without a line feed cannot grow the buffer without
        // bound: it is refused like any other text that cannot be a line.
        if (input.pending_wide.size() > kConsoleLineMax) return ConsoleLine{ConsoleLineEnd::NotUtf8, {}};
        DWORD got = 0;
        if (!ReadConsoleW(handle, chunk, static_cast<DWORD>(std::size(chunk)), &got, nullptr)) {
            if (GetLastError() == ERROR_OPERATION_ABORTED) continue;  // interrupted by Ctrl+C handling
            return ConsoleLine{ConsoleLineEnd::ReadError, {}};
        }
        if (got == 0) {
            input.ended = true;
            continue;
        }
        input.pending_wide.append(reinterpret_cast<const char16_t*>(chunk), got);
    }
}

ConsoleLine read_bytes(ConsoleInput& input, HANDLE handle) {
    char chunk[4096];
    for (;;) {
        ConsoleLine line;
        if (console_take_line(input, line)) return line;
        if (input.ended) return ConsoleLine{ConsoleLineEnd::EndOfInput, {}};
        DWORD got = 0;
        if (!ReadFile(handle, chunk, sizeof chunk, &got, nullptr)) {
            const DWORD code = GetLastError();
            if (code == ERROR_OPERATION_ABORTED) continue;
            // The writing end of a pipe going away is how a pipe ends.
            if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) {
                input.ended = true;
                continue;
            }
            return ConsoleLine{ConsoleLineEnd::ReadError, {}};
        }
        if (got == 0) {
            input.ended = true;
            continue;
        }
        input.pending.append(chunk, got);
    }
}

}  // namespace

ConsoleLine console_read_line(ConsoleInput& input) {
    // Standard input is asked of the system itself: a program started without a console
    // has no runtime descriptor 0, and the runtime may treat a lookup of it as a fault.
    HANDLE handle = input.fd == 0 ? GetStdHandle(STD_INPUT_HANDLE) : reinterpret_cast<HANDLE>(_get_osfhandle(input.fd));
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || reinterpret_cast<intptr_t>(handle) == -2)
        return ConsoleLine{ConsoleLineEnd::ReadError, {}};
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) return read_console(input, handle);
    return read_bytes(input, handle);
}
