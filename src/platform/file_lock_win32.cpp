#include "platform/file_lock.h"

#include <windows.h>

bool file_locked_by_other(const std::filesystem::path& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED whole{};
    bool held = false;
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 0xFFFFFFFF, 0xFFFFFFFF, &whole)) {
        // One more try when the release fails: a lock left here would keep the
        // server from the world until the handle closes.
        if (!UnlockFileEx(file, 0, 0xFFFFFFFF, 0xFFFFFFFF, &whole)) UnlockFileEx(file, 0, 0xFFFFFFFF, 0xFFFFFFFF, &whole);
    } else {
        held = GetLastError() == ERROR_LOCK_VIOLATION;
    }
    CloseHandle(file);
    return held;
}
