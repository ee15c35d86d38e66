// A file opened for reading, with positioned exact reads. Failures carry the
// operating system's text ("<text> (os error N)") with kind Other; a read that meets
// the end of the file is the end-of-input error.
#pragma once

#include "base/error.h"

#include <cstdint>
#include <span>
#include <string>

// Owns the operating system's handle; closes it when dropped. Move-only.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    explicit ReadOnlyFile(intptr_t handle) : handle_(handle) {}
    ReadOnlyFile(ReadOnlyFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile();

    bool is_open() const { return handle_ != -1; }
    intptr_t handle() const { return handle_; }

private:
    intptr_t handle_ = -1;
};

Result<ReadOnlyFile> read_only_file_open(const std::string& path);

// The file's current size in bytes.
Result<uint64_t> read_only_file_size(const ReadOnlyFile& file);

// Fills out with the bytes at offset; fewer bytes before the end of the file is the
// end-of-input error ("failed to fill whole buffer").
Result<void> read_only_file_read_at(const ReadOnlyFile& file, uint64_t offset,
                                    std::span<uint8_t> out);
