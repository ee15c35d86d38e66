// The client jar's SHA-1 without reading the jar at every start. The digest is kept in
// a small file of the data folder with the jar's path, size and write time; while
// those stay the same the kept digest is used, otherwise the jar is read and hashed
// again and the file rewritten. The caches of the data folder are keyed by it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/files.h"

inline constexpr std::string_view kJarDigestName = "client-jar-digest.bin";

using JarDigest = std::array<uint8_t, 20>;

// What the file holds. `recorded` is the jar's write time when the record was made,
// read from the file system's clock just after hashing.
struct JarDigestRecord {
    std::string jar_path;
    FileStamp stamp;
    int64_t recorded = 0;
    JarDigest digest{};
};

std::string jar_digest_record_encode(const JarDigestRecord& record);
// Nothing for bytes that are not a whole, undamaged record.
std::optional<JarDigestRecord> jar_digest_record_decode(std::span<const uint8_t> bytes);

// Whether the kept digest may stand for the jar with this stamp: the same path, size
// and write time, and a jar written well before the record was made. A jar written in
// the same moment as its record (the file system's clock is coarse) could change again
// without its write time moving, so it is hashed again each time until it is older.
bool jar_digest_record_holds(const JarDigestRecord& record, std::string_view jar_path, const FileStamp& stamp);

// The jar's digest, from the record in the data folder when it holds, else by reading
// the jar (and writing a new record; a folder that cannot be written only costs the
// next start the read). Fails when the jar cannot be read.
Result<JarDigest> client_jar_digest(const std::filesystem::path& data_folder, const std::string& jar_path);
