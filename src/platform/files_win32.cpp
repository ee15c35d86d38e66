#include "platform/files.h"

#include <windows.h>

#include "platform/os_error.h"

// Windows runs a file by its name's extension; there is no bit to set.
Result<void> file_set_executable(const std::filesystem::path&) { return {}; }

// The C runtime's rename, and with it std::filesystem's in some runtimes, refuses a
// name that exists; downloads land as a part file beside the old one and must take
// its place.
Result<void> file_rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return other_error(os_error_text(static_cast<int>(GetLastError())));
    return {};
}
