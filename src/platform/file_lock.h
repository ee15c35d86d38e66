// Whether another program holds a lock on a file. The official game server keeps its
// world's "session.lock" locked for as long as it runs; a second server on the same
// world would fail, so the client asks first.
#pragma once

#include <filesystem>

// True only when the file exists and another process holds a lock on it (the kind of
// lock Java's FileChannel.tryLock takes: fcntl record locks on Linux, LockFileEx on
// Windows). A file that cannot be opened, or any other failure, answers false.
bool file_locked_by_other(const std::filesystem::path& path);
