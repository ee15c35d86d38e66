// Reading single files out of a ZIP archive (the client jar). Covers what jars use:
// one disk, no ZIP64, entries stored or deflated. The central directory is read
// once into a map; each entry is read on demand from the open file and checked
// against its CRC-32.
#pragma once

#include "base/error.h"
#include "platform/read_only_file.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct ZipEntry {
    uint64_t local_header_offset = 0;
    uint32_t compressed_size = 0;
    uint32_t uncompressed_size = 0;
    uint16_t compression_method = 0;
    uint32_t crc32 = 0;  // from the central directory, which is right even with data descriptors
};

// Lets entries be looked up by string_view without copying the name.
struct ZipNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

struct ZipArchive {
    std::unordered_map<std::string, ZipEntry, ZipNameHash, std::equal_to<>> entries;
    ReadOnlyFile file;
    uint64_t file_size = 0;  // when opened; bounds every read so a damaged size allocates nothing
};

// The largest entry zip_read returns: 64 MiB uncompressed.
inline constexpr uint32_t kZipMaxEntrySize = 0x4000000;

// Opens the archive and reads its central directory. Operating-system errors pass up.
Result<ZipArchive> zip_open(const std::string& path);

// The bytes of the entry whose name matches exactly; a missing entry is an error of
// kind NotFound whose message is the name. Reads go through the archive's own
// handle; one archive is read by one thread at a time.
Result<std::vector<uint8_t>> zip_read(ZipArchive& archive, std::string_view name);

// zip_read, for entries that must be UTF-8 text.
Result<std::string> zip_read_text(ZipArchive& archive, std::string_view name);
