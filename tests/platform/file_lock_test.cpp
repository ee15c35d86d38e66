// Whether a lock is held on a file, against a lock this test holds on a second handle
// of the same file: the world's "session.lock" as a running game server keeps it.
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// An exclusive lock over the whole file through a handle of its own, as the server's
// FileChannel.tryLock takes it.
class SecondHandleLock {
public:
    explicit SecondHandleLock(const fs::path& path) {
#ifdef _WIN32
        handle_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        OVERLAPPED whole{};
        locked_ = handle_ != INVALID_HANDLE_VALUE &&
                  LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 0xFFFFFFFF, 0xFFFFFFFF, &whole);
#else
        fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        locked_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &whole) == 0;
#endif
    }
    ~SecondHandleLock() {
#ifdef _WIN32
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#else
        if (fd_ >= 0) ::close(fd_);
#endif
    }
    bool locked() const { return locked_; }

private:
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
    bool locked_ = false;
};

TEST(FileLock, SeesALockHeldOnAnotherHandleAndLeavesItInPlace) {
    const fs::path folder = fs::temp_directory_path() / ("zarn-lock-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    const fs::path lock = folder / "session.lock";
    EXPECT_FALSE(file_locked_by_other(lock)) << "no file";
    std::ofstream(lock, std::ios::binary) << "\xE2\x98\x83";
    EXPECT_FALSE(file_locked_by_other(lock));
    {
        SecondHandleLock held(lock);
        ASSERT_TRUE(held.locked());
        EXPECT_TRUE(file_locked_by_other(lock));
        // Asking did not take the other handle's lock away.
        EXPECT_TRUE(file_locked_by_other(lock));
    }
    EXPECT_FALSE(file_locked_by_other(lock));
    // A second free test after a first one: the test's own lock was let go.
    EXPECT_FALSE(file_locked_by_other(lock));
    std::error_code ignored;
    for (int attempt = 0; attempt < 50 && fs::exists(folder, ignored); ++attempt) fs::remove_all(folder, ignored);
}

}  // namespace
