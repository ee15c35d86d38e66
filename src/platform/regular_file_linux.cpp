/*
 * Gives plain files a POSIX descriptor with a single owner, which closes it on destruction or when
 * another file is moved in. A negative handle owns nothing. Opening checks the type on the
 * descriptor itself, so the answer concerns the very file that is read later. Reads and seeks
 * share that descriptor's one position.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files.h"
#include "platform/os_error.h"

RegularFile::RegularFile(RegularFile&& other) noexcept : handle(std::exchange(other.handle, -1)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        if (handle >= 0) ::close(static_cast<int>(handle));
        handle = std::exchange(other.handle, -1);
    }
    return *this;
}

RegularFile::~RegularFile() {
    if (handle >= 0) ::close(static_cast<int>(handle));
}

Result<RegularFile> regular_file_open(const std::filesystem::path& path) {
    // Without O_NONBLOCK opening a FIFO waits until some writer opens it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return os_error(errno);
    RegularFile file;
    // From here the owner closes the descriptor on each early return; errno is read into the error
    // before that close can change it.
    file.handle = fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return os_error(errno);
    if (!S_ISREG(info.st_mode)) return other_error(path_to_utf8(path) + " is geen gewoon bestand");
    // Plain files never block; the flag goes so reads behave as everywhere else.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return file;
}

Result<uint64_t> regular_file_size(const RegularFile& file) {
    struct stat info {};
    if (::fstat(static_cast<int>(file.handle), &info) != 0) return os_error(errno);
    return static_cast<uint64_t>(info.st_size);
}

Result<size_t> regular_file_read(RegularFile& file, std::span<uint8_t> bytes) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(file.handle), bytes.data(), bytes.size());
        // Zero is a success: the end of the file, or an empty buffer. A short count is passed on
        // as it is, so a caller that wants more must call again.
        if (got >= 0) return static_cast<size_t>(got);
        if (errno != EINTR) return os_error(errno);
    }
}

Result<void> regular_file_seek(RegularFile& file, uint64_t offset) {
    if (::lseek(static_cast<int>(file.handle), static_cast<off_t>(offset), SEEK_SET) < 0) return os_error(errno);
    return {};
}
