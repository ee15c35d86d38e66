/*
 * Writes whole byte strings to files through POSIX calls. To replace, create or append, a
 * descriptor is opened, handed to fd_write_all and closed, and a failed close counts as a failed
 * write. Replacing goes through a temporary name and a rename, so the real name holds either the
 * old or the new bytes.
 */
#include "platform/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fd_write_linux.h"
#include "platform/os_error.h"

bool fd_write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // A signal that interrupts the call before any byte went out is no failure; the same bytes
        // are tried again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        // A short write leaves the rest: 6 of 10 bytes written means 4 go out next round.
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

Result<void> file_write_replace(const std::string& path, std::string_view bytes) {
    const std::string temporary = file_temporary_name(path);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return other_error(os_error_text(errno));
    const bool written = fd_write_all(fd, bytes);
    // Saved here because close may overwrite errno.
    const int write_error = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.c_str());
        return other_error(os_error_text(written ? errno : write_error));
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return other_error(os_error_text(error));
    }
    return {};
}

Result<NewFile> file_write_new(const std::string& path, std::string_view bytes) {
    // O_EXCL makes the test for an existing file and its creation one step.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return NewFile::Taken;
        return other_error(os_error_text(errno));
    }
    const bool written = fd_write_all(fd, bytes);
    const int write_error = errno;
    if (::close(fd) != 0 || !written) return other_error(os_error_text(written ? errno : write_error));
    return NewFile::Written;
}

bool file_append(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = fd_write_all(fd, bytes);
    // close stands first, so the descriptor is released even when the write failed.
    return ::close(fd) == 0 && written;
}

void file_remove_quietly(const std::string& path) { ::unlink(path.c_str()); }
