// Whether another program holds a lock on a file. The official game server keeps its
// world's "session.lock" locked for as long as it runs; a second server on the same
// world would fail, so the client asks first.
#pragma once

#include <filesystem>

// True only when the file exists and a lock on it is held through another open file:
// another process's (the kind Java's FileChannel.tryLock takes: fcntl record locks on
// Linux, LockFileEx on Windows), or another handle of this one. The test opens the
// file for reading and writing; a file that cannot be opened so, or any other
// failure, answers false.
bool file_locked_by_other(const std::filesystem::path& path);
