#include "platform/held_file.h"

#include <windows.h>

#include "platform/handle_write_win32.h"
#include "platform/os_error.h"

namespace {

Error os_failure(DWORD code) { return other_error(os_error_text(static_cast<int>(code))); }

HANDLE handle_of(const HeldFile& file) { return reinterpret_cast<HANDLE>(file.handle()); }

// The hold is a lock on one byte far beyond any content: Windows locks bar reading
// the bytes they cover, and a second start must still read the file.
OVERLAPPED hold_position() {
    OVERLAPPED where{};
    where.Offset = 0xFFFFFFFE;
    where.OffsetHigh = 0x7FFFFFFF;
    return where;
}

// Whether the path names the open file (the same volume and file index).
bool path_names(const std::filesystem::path& path, HANDLE file) {
    HANDLE named = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    const bool same = GetFileInformationByHandle(file, &a) && GetFileInformationByHandle(named, &b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                      a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(named);
    return same;
}

}  // namespace

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
    if (this != &other) {
        if (is_open()) CloseHandle(handle_of(*this));
        handle_ = other.handle_;
        other.handle_ = kInvalid;
    }
    return *this;
}

HeldFile::~HeldFile() {
    if (is_open()) CloseHandle(handle_of(*this));
}

Result<std::optional<HeldFile>> held_file_try(const std::filesystem::path& path) {
    // A holder that ends removes the file; whoever was waiting on the old file must
    // not count that as holding the new one. A few tries cover any honest race.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Shared for reading, writing and removal: a second start reads it, and the
        // holder removes it when it ends.
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            // A file being removed cannot be opened until its last handle closes.
            if (code == ERROR_ACCESS_DENIED || code == ERROR_DELETE_PENDING) {
                Sleep(20);
                continue;
            }
            return os_failure(code);
        }
        HeldFile file(reinterpret_cast<std::intptr_t>(handle));
        OVERLAPPED where = hold_position();
        if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
            const DWORD code = GetLastError();
            if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return std::optional<HeldFile>();
            return os_failure(code);
        }
        if (path_names(path, handle)) return std::optional<HeldFile>(std::move(file));
    }
    return os_failure(ERROR_SHARING_VIOLATION);
}

Result<void> held_file_write(HeldFile& file, std::string_view bytes) {
    HANDLE handle = handle_of(file);
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle) ||
        !handle_write_all(handle, bytes))
        return os_failure(GetLastError());
    return {};
}
