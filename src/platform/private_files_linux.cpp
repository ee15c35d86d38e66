/*
 * Creates owner-only folders and replaces files by writing a temporary one and renaming it over
 * the target. The target is touched only by that rename, so an earlier failure leaves it as it
 * was. Both paths must lie on one filesystem, since rename cannot cross between two.
 */
#include "platform/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fd_write_linux.h"
#include "platform/os_error.h"

namespace {


// A directory's entry for a renamed file reaches the disk only when the directory
// itself is flushed.
void sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Result<void> dir_create_private(const std::filesystem::path& path) {
    std::filesystem::path partial;
    for (const auto& part : path) {
        partial /= part;
        // For a/b/c this tries a, a/b and a/b/c in turn; a part that exists is passed over,
        // whatever its type.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return os_error(errno);
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return os_error(errno);
    // EEXIST above also comes from a plain file of that name.
    if (!S_ISDIR(info.st_mode)) return os_error(ENOTDIR);
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.c_str(), 0700) != 0) return os_error(errno);
    return {};
}

Result<void> file_replace_private(const std::filesystem::path& path, const std::filesystem::path& temporary,
                                  std::string_view bytes, Flush flush) {
    // O_NOFOLLOW makes the open fail if the temporary name is a symbolic link, rather than
    // truncating the file it points to.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return os_error(errno);
    // A temporary file left by an older run may carry wider bits than a new one gets.
    bool ok = ::fchmod(fd, 0600) == 0 && fd_write_all(fd, bytes) && (flush == Flush::No || ::fsync(fd) == 0);
    int error = errno;
    // close can still report a write error, which counts only if nothing failed earlier.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return os_error(error);
    }
    if (flush == Flush::Yes) sync_folder(path.parent_path());
    return {};
}

Result<unsigned> path_mode_bits(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return os_error(errno);
    // The mask keeps the setuid, setgid and sticky bits besides the nine permission bits.
    return static_cast<unsigned>(info.st_mode & 07777);
}
