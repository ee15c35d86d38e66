#include "platform/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

bool file_locked_by_other(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Asking (F_GETLK) rather than taking a lock: a record lock taken here would be
    // dropped by the close of any other descriptor of the file in this process, and
    // taking one needs write access. Our own locks never show here, as intended.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;  // to the end, however far it grows
    const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}
