/*
 * Adds up st_size over a folder tree, recursing on open descriptors instead of path strings. Both
 * public calls open the top folder and pass the descriptor to folder_bytes; a path that does not
 * open as a folder falls back to lstat. Entries that cannot be read leave the sum smaller, with no
 * sign of it to the caller.
 */
#include "platform/tree_size.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// Takes over `fd` (an open folder) and closes it. The bytes of the entry named
// `watched` (at this level only) are also added to *watched_bytes.
uint64_t folder_bytes(int fd, int depth, const char* watched = nullptr, uint64_t* watched_bytes = nullptr) {
    DIR* dir = ::fdopendir(fd);
    // fdopendir takes the descriptor over only when it succeeds, so a failure has to close it
    // here.
    if (!dir) {
        ::close(fd);
        return 0;
    }
    uint64_t total = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        uint64_t bytes = 0;
        bool folder = entry->d_type == DT_DIR;
        // Some file systems report DT_UNKNOWN, so everything but DT_DIR goes through fstatat.
        if (!folder) {
            struct stat info {};
            if (::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            folder = S_ISDIR(info.st_mode);
            if (!folder) bytes = static_cast<uint64_t>(info.st_size);
        }
        if (folder) {
            // Bounds the recursion and the descriptors held open, one per level.
            if (depth >= 256) continue;
            const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) bytes = folder_bytes(child, depth + 1);
        }
        total += bytes;
        if (watched && std::strcmp(name, watched) == 0) *watched_bytes += bytes;
    }
    ::closedir(dir);
    return total;
}

}  // namespace

uint64_t tree_size(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) return folder_bytes(fd, 0);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return static_cast<uint64_t>(info.st_size);
}

TreeSizes tree_size_with_entry(const std::filesystem::path& path, const std::filesystem::path& entry_name) {
    TreeSizes sizes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        sizes.total = tree_size(path);
        return sizes;
    }
    sizes.total = folder_bytes(fd, 0, entry_name.c_str(), &sizes.of_entry);
    return sizes;
}
