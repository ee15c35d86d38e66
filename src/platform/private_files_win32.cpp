/*
 * Creates folders and replaces files by writing a temporary one and moving it over the target. The
 * target is touched only by that move, so an earlier failure leaves it as it was, and the
 * temporary file is then deleted.
 */
#include "platform/private_files.h"

#include <windows.h>

#include <system_error>

#include "platform/handle_write_win32.h"
#include "platform/os_error.h"

Result<void> dir_create_private(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) return other_error(os_error_text(error.value()));
    if (!std::filesystem::is_directory(path, error)) return os_error(ERROR_DIRECTORY);
    return {};
}

Result<void> file_replace_private(const std::filesystem::path& path, const std::filesystem::path& temporary,
                                  std::string_view bytes, Flush flush) {
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return os_error(GetLastError());
    bool ok = handle_write_all(file, bytes);
    // Read before CloseHandle and DeleteFileW, which may change the last error.
    DWORD error = ok ? 0 : GetLastError();
    if (ok && flush == Flush::Yes && !FlushFileBuffers(file)) {
        ok = false;
        error = GetLastError();
    }
    // The handle was opened with no sharing, so the file must be closed before it can be renamed.
    CloseHandle(file);
    // Write-through makes the rename itself reach the disk before the call returns.
    const DWORD move_flags = MOVEFILE_REPLACE_EXISTING | (flush == Flush::Yes ? MOVEFILE_WRITE_THROUGH : 0);
    if (ok && !MoveFileExW(temporary.c_str(), path.c_str(), move_flags)) {
        ok = false;
        error = GetLastError();
    }
    if (!ok) {
        DeleteFileW(temporary.c_str());
        return os_error(error);
    }
    return {};
}

Result<unsigned> path_mode_bits(const std::filesystem::path& path) {
    // The query serves only to report a path that does not exist or cannot be reached.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return os_error(GetLastError());
    return 0u;
}
