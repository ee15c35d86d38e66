// A ZIP archive of stored entries written to a file, for tests that need a small jar.
#pragma once

#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/checksum.h"

namespace stored_zip {

// Low byte first, as ZIP fields are laid out; bits above the lowest 16 are dropped, so 0x12345
// goes out as 45 23.
inline void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Writes the entries (name, content) to path; returns path.
inline std::string write(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<uint8_t> out, directory;
    // One pass fills two buffers: out takes the local header, name and content, while directory
    // collects the matching central record, which must follow the last entry.
    for (const auto& [name, content] : entries) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
        const uint32_t crc = crc32(0, std::span<const uint8_t>(bytes, content.size()));
        const auto size = static_cast<uint32_t>(content.size());
        // Taken before the local header is appended, because the central record has to point at
        // that header's first byte.
        const auto offset = static_cast<uint32_t>(out.size());
        put32(out, 0x04034b50);
        put16(out, 20), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0);
        // The two sizes are equal because a stored entry's compressed form is its content
        // unchanged.
        put32(out, crc), put32(out, size), put32(out, size);
        put16(out, static_cast<uint32_t>(name.size())), put16(out, 0);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), content.begin(), content.end());

        put32(directory, 0x02014b50);
        put16(directory, 20), put16(directory, 20), put16(directory, 0), put16(directory, 0);
        put16(directory, 0), put16(directory, 0);
        put32(directory, crc), put32(directory, size), put32(directory, size);
        put16(directory, static_cast<uint32_t>(name.size()));
        put16(directory, 0), put16(directory, 0), put16(directory, 0), put16(directory, 0);
        put32(directory, 0), put32(directory, offset);
        directory.insert(directory.end(), name.begin(), name.end());
    }
    // Read before the directory is appended, so it marks where the directory begins. One entry "a"
    // holding "hi" takes 30 + 1 + 2 bytes, giving offset 33 and a directory of 46 + 1 = 47 bytes.
    const auto directory_offset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    put32(out, 0x06054b50);
    put16(out, 0), put16(out, 0);
    put16(out, static_cast<uint32_t>(entries.size())), put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, static_cast<uint32_t>(directory.size())), put32(out, directory_offset);
    put16(out, 0);
    // Truncation drops a previous file's contents, so no old bytes trail the end record.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return path;
}

}  // namespace stored_zip
