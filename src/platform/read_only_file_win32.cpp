/*
 * Reads files through a Win32 handle stored as an intptr_t, with -1 for none. Opening converts the
 * path to UTF-16 and passes the handle to a ReadOnlyFile, which closes it when dropped or
 * overwritten. Size and read calls borrow that handle, and reads loop until the span is full or an
 * error ends them.
 */
#include "platform/read_only_file.h"

#include <windows.h>

#include <algorithm>

#include "platform/os_error.h"
#include "platform/utf16_win32.h"

namespace {

// Call this straight after the failing call, before another system call can replace the thread's
// error code.
Error last_os_error() { return other_error(os_error_text(static_cast<int>(GetLastError()))); }

HANDLE handle_of(const ReadOnlyFile& file) { return reinterpret_cast<HANDLE>(file.handle()); }

void close_handle(intptr_t handle) {
    // INVALID_HANDLE_VALUE has the same bits as -1, so a closed or moved-from object is skipped
    // here.
    if (handle != -1) CloseHandle(reinterpret_cast<HANDLE>(handle));
}

}  // namespace

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        close_handle(handle_);
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

ReadOnlyFile::~ReadOnlyFile() { close_handle(handle_); }

Result<ReadOnlyFile> read_only_file_open(const std::string& path) {
    auto wide = utf8_to_wide_exact(path);
    if (!wide) return other_error(os_error_text(ERROR_INVALID_NAME));
    // Others may keep reading, writing or replacing the file while it is open here.
    HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_os_error();
    return ReadOnlyFile(reinterpret_cast<intptr_t>(handle));
}

Result<uint64_t> read_only_file_size(const ReadOnlyFile& file) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_of(file), &size)) return last_os_error();
    return static_cast<uint64_t>(size.QuadPart);
}

Result<void> read_only_file_read_at(const ReadOnlyFile& file, uint64_t offset,
                                    std::span<uint8_t> out) {
    size_t done = 0;
    while (done < out.size()) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(out.size() - done, size_t{1} << 30));
        // OVERLAPPED takes this position in two halves: 0x100000010 becomes Offset 0x10 and
        // OffsetHigh 1.
        const uint64_t at = offset + done;
        // The offset travels with each read, so threads sharing the handle never race
        // on a file pointer.
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        if (!ReadFile(handle_of(file), out.data() + done, want, &got, &where)) {
            // A read with an OVERLAPPED that starts at or past the end fails with this code
            // instead of returning zero bytes.
            if (GetLastError() == ERROR_HANDLE_EOF) return unexpected_eof();
            return last_os_error();
        }
        if (got == 0) return unexpected_eof();
        done += got;
    }
    return {};
}
