#include "platform/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool file_locked_by_other(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    // An open-file-description lock, tried and let go at once: it conflicts with the
    // record locks Java's FileChannel.tryLock takes and with any other description's
    // lock, and unlike a classic record lock it belongs to this descriptor alone, so
    // taking it never disturbs a lock this process holds through another one.
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;  // to the end, however far it grows
    bool held = false;
    if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) {
        whole.l_type = F_UNLCK;
        // One more try when the release fails; closing the descriptor drops it anyway.
        if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) (void)::fcntl(fd, F_OFD_SETLK, &whole);
    } else {
        held = errno == EAGAIN || errno == EACCES;
    }
    ::close(fd);
    return held;
}
