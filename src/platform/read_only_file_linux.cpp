/*
 * Reads files through a descriptor kept as an intptr_t, with -1 for none. Opening hands the
 * descriptor to a ReadOnlyFile, which closes it when dropped or overwritten; the size and read
 * functions only borrow it. Each read names its own offset, so reads may come in any order.
 */
#include "platform/read_only_file.h"

#include "platform/os_error.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    // Without this check, moving an object onto itself would close its own descriptor.
    if (this != &other) {
        if (handle_ != -1) ::close(static_cast<int>(handle_));
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (handle_ != -1) ::close(static_cast<int>(handle_));
}

Result<ReadOnlyFile> read_only_file_open(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd == -1 && errno == EINTR);
    if (fd == -1) return os_error(errno);
    return ReadOnlyFile(fd);
}

Result<uint64_t> read_only_file_size(const ReadOnlyFile& file) {
    struct stat info;
    if (::fstat(static_cast<int>(file.handle()), &info) != 0) return os_error(errno);
    // A folder opens fine on Linux; reading it fails the way Windows fails the open.
    if (S_ISDIR(info.st_mode)) return os_error(EISDIR);
    return static_cast<uint64_t>(info.st_size);
}

Result<void> read_only_file_read_at(const ReadOnlyFile& file, uint64_t offset,
                                    std::span<uint8_t> out) {
    size_t done = 0;
    while (done < out.size()) {
        // Keep each request below the 2 GiB that Linux transfers per call anyway.
        size_t want = std::min<size_t>(out.size() - done, size_t{1} << 30);
        // May deliver less than asked: after 100 of 300 bytes, the next turn asks for 200 at
        // offset + 100.
        ssize_t got = ::pread(static_cast<int>(file.handle()), out.data() + done, want,
                              static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        // Zero bytes while out still has room means the file ended; an empty out never gets here
        // and succeeds.
        if (got == 0) return unexpected_eof();
        done += static_cast<size_t>(got);
    }
    return {};
}
