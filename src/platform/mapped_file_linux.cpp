/*
 * Opens a path read-only, takes its size from fstat and maps all of it, so that the returned
 * object alone owns the mapping. The destructor and move assignment both give it up through one
 * helper, which skips a null address.
 */
#include "platform/mapped_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os_error.h"

namespace {

void unmap(const uint8_t* data, size_t size) {
    if (data) ::munmap(const_cast<uint8_t*>(data), size);
}

}  // namespace

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        // The old mapping goes first, since its address is about to be overwritten.
        unmap(data_, size_);
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

MappedFile::~MappedFile() { unmap(data_, size_); }

Result<MappedFile> mapped_file_open(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd == -1 && errno == EINTR);
    if (fd == -1) return os_error(errno);
    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int code = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return os_error(code);
    }
    const size_t size = static_cast<size_t>(info.st_size);
    // mmap refuses a length of 0 with EINVAL, so an empty file becomes an object without a
    // mapping.
    if (size == 0) {
        ::close(fd);
        return MappedFile();
    }
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // Taken before close, which may overwrite errno.
    const int code = errno;
    // The mapping keeps the file; the descriptor is not needed for it.
    ::close(fd);
    if (data == MAP_FAILED) return os_error(code);
    return MappedFile(static_cast<const uint8_t*>(data), size);
}
