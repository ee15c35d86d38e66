// Named pipes, opened as a client in byte mode. A pipe whose server end has gone
// reports ERROR_BROKEN_PIPE, which reads as the end of the stream.
#include "platform/local_pipe.h"

#include <windows.h>

#include <algorithm>

#include "platform/os_error.h"
#include "platform/utf16_win32.h"

namespace {

// To be called straight after the failing call, before another system call replaces the thread's
// last error.
Error last_pipe_error() { return other_error(os_error_text(static_cast<int>(GetLastError()))); }

HANDLE handle_of(const LocalPipe& pipe) { return reinterpret_cast<HANDLE>(pipe.handle()); }

}  // namespace

void LocalPipe::close() {
    if (handle_ == kInvalid) return;
    // The member is already kInvalid when the handle closes, so closing twice is harmless.
    CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, kInvalid)));
}

std::string local_pipe_path(std::string_view name) { return "\\\\.\\pipe\\" + std::string(name); }

Result<LocalPipe> local_pipe_open(const std::string& path) {
    // OPEN_EXISTING makes this fail when nobody serves the name. Without the overlapped flag,
    // reads and writes on the handle block until they finish. A pipe with all its instances busy
    // is reported as an error at once, not waited for.
    HANDLE handle = CreateFileW(utf8_to_wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_pipe_error();
    return LocalPipe(reinterpret_cast<intptr_t>(handle));
}

Result<void> local_pipe_write_all(LocalPipe& pipe, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a 32-bit length, so larger spans go out in pieces of at most 1 GiB; 3
        // GiB needs at least three writes.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle_of(pipe), bytes.data() + done, chunk, &written, nullptr)) return last_pipe_error();
        done += written;
    }
    return {};
}

Result<void> local_pipe_read_exact(LocalPipe& pipe, std::span<uint8_t> out) {
    size_t done = 0;
    while (done < out.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(out.size() - done, 1u << 30));
        DWORD read = 0;
        if (!ReadFile(handle_of(pipe), out.data() + done, chunk, &read, nullptr)) {
            const DWORD code = GetLastError();
            if (code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED) return unexpected_eof();
            // ERROR_MORE_DATA means the buffer was filled from a longer message: the bytes read
            // are good, so they are counted below and the loop goes on.
            if (code != ERROR_MORE_DATA) return other_error(os_error_text(static_cast<int>(code)));
        } else if (read == 0) {
            // A successful read of nothing also counts as the end, since the loop would otherwise
            // make no progress.
            return unexpected_eof();
        }
        done += read;
    }
    return {};
}

uint32_t process_current_id() { return static_cast<uint32_t>(GetCurrentProcessId()); }
