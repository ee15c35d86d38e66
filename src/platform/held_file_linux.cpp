#include "platform/held_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fd_write_linux.h"
#include "platform/os_error.h"

namespace {

Error os_failure(int code) { return other_error(os_error_text(code)); }

}  // namespace

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
    if (this != &other) {
        if (is_open()) ::close(static_cast<int>(handle_));
        handle_ = other.handle_;
        other.handle_ = kInvalid;
    }
    return *this;
}

HeldFile::~HeldFile() {
    if (is_open()) ::close(static_cast<int>(handle_));
}

Result<std::optional<HeldFile>> held_file_try(const std::filesystem::path& path) {
    // A holder that ends removes the file; whoever was waiting on the old file must
    // not count that as holding the new one. A few tries cover any honest race.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return os_failure(errno);
        HeldFile file(fd);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) return std::optional<HeldFile>();
            return os_failure(errno);
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) != 0) return os_failure(errno);
        if (::stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            // A file left by an older run may carry wider bits than a new one gets.
            if ((held.st_mode & 0777) != 0600) (void)::fchmod(fd, 0600);
            return std::optional<HeldFile>(std::move(file));
        }
    }
    return os_failure(EAGAIN);
}

Result<void> held_file_write(HeldFile& file, std::string_view bytes) {
    const int fd = static_cast<int>(file.handle());
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0 || !fd_write_all(fd, bytes))
        return os_failure(errno);
    return {};
}
