/*
 * Writes whole byte strings to files through the Win32 calls, with UTF-8 paths widened first. Each
 * file is opened, filled by handle_write_all and closed, and a failed close counts as a failed
 * write. A replacement is written under a temporary name and then moved over the real one.
 */
#include <windows.h>

#include "platform/file_write.h"
#include "platform/handle_write_win32.h"
#include "platform/os_error.h"
#include "platform/utf16_win32.h"

bool handle_write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        // The count must fit a DWORD, so 2.5 GiB goes out as 1, 1 and 0.5 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        // A write that succeeds with no progress counts as a failure, or the loop would never end.
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

Result<void> file_write_replace(const std::string& path, std::string_view bytes) {
    const std::string temporary = file_temporary_name(path);
    const std::wstring wide_temporary = utf8_to_wide(temporary);
    HANDLE file = CreateFileW(wide_temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return other_error(os_error_text(static_cast<int>(GetLastError())));
    const bool written = handle_write_all(file, bytes);
    // Saved before CloseHandle can change the last error.
    const DWORD write_error = GetLastError();
    // The handle was opened without sharing, so it must be closed before the temporary file can be
    // deleted or moved.
    if (!CloseHandle(file) || !written) {
        DeleteFileW(wide_temporary.c_str());
        return other_error(os_error_text(static_cast<int>(written ? GetLastError() : write_error)));
    }
    if (!MoveFileExW(wide_temporary.c_str(), utf8_to_wide(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        DeleteFileW(wide_temporary.c_str());
        return other_error(os_error_text(static_cast<int>(error)));
    }
    return {};
}

Result<NewFile> file_write_new(const std::string& path, std::string_view bytes) {
    // CREATE_NEW tests for the name and creates the file in one step; others may read while it is
    // written.
    HANDLE file = CreateFileW(utf8_to_wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return NewFile::Taken;
        return other_error(os_error_text(static_cast<int>(error)));
    }
    const bool written = handle_write_all(file, bytes);
    const DWORD write_error = GetLastError();
    if (!CloseHandle(file) || !written)
        return other_error(os_error_text(static_cast<int>(written ? GetLastError() : write_error)));
    return NewFile::Written;
}

bool file_append(const std::string& path, std::string_view bytes) {
    // FILE_APPEND_DATA without FILE_WRITE_DATA puts each write at the end of the file, also when
    // another handle has added to it.
    HANDLE file = CreateFileW(utf8_to_wide(path).c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool written = handle_write_all(file, bytes);
    // CloseHandle stands first, so it runs even when the write failed.
    return CloseHandle(file) && written;
}

void file_remove_quietly(const std::string& path) { DeleteFileW(utf8_to_wide(path).c_str()); }
