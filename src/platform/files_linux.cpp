/*
 * Sets execute bits and renames files through POSIX calls, with errno turned into the error text.
 */
#include "platform/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/os_error.h"

Result<void> file_set_executable(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return other_error(os_error_text(errno));
    // Execute where read is allowed: r-- becomes r-x for owner, group and others.
    const mode_t readable = info.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
    // 0640 gives readable 0440, shifted to 0110, so the mode becomes 0750. The mask 07777 drops
    // the file type bits that stat also returns.
    const mode_t mode = (info.st_mode & 07777) | (readable >> 2);
    if (::chmod(path.c_str(), mode) != 0) return other_error(os_error_text(errno));
    return {};
}

Result<void> file_rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return other_error(os_error_text(errno));
    return {};
}
