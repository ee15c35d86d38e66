// A whole file mapped read-only into memory: its bytes are read from the page cache
// as they are touched, with no copy and no buffer of the file's size. The file must
// not be cut short while it is mapped. On Linux a file renamed over the mapped one
// (file_write_replace) leaves the mapping the old bytes; Windows refuses that rename
// until the mapping is gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/error.h"

// Unmaps when dropped. Move-only. An empty file maps to no bytes.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    MappedFile(MappedFile&& other) noexcept : data_(other.data_), size_(other.size_) {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::span<const uint8_t> bytes() const { return {data_, size_}; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// The path is UTF-8. Failures carry the operating system's text.
Result<MappedFile> mapped_file_open(const std::string& path);
