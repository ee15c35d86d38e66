// A file opened for reading only when it is a regular file. A FIFO, a device or a
// socket under a player's file name would block a read for ever (or feed it without
// end); the kind is checked on the open handle, so nothing can be swapped in between
// the look and the read, and the open itself never waits for a writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "base/error.h"

class RegularFile {
public:
    RegularFile() = default;
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    // The operating system's handle (a descriptor, or a HANDLE's bits); -1 when closed.
    intptr_t handle = -1;
};

// Opens the file for reading. Refused with "<path> is geen gewoon bestand" for a
// folder, a FIFO, a device, a socket or anything else that is not a plain file.
Result<RegularFile> regular_file_open(const std::filesystem::path& path);
// The size on disk now.
Result<uint64_t> regular_file_size(const RegularFile& file);
// Up to bytes.size() bytes; 0 at the end of the file. Interrupted reads are repeated.
Result<size_t> regular_file_read(RegularFile& file, std::span<uint8_t> bytes);
// Moves the read position to `offset` bytes from the start.
Result<void> regular_file_seek(RegularFile& file, uint64_t offset);
