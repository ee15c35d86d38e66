/*
 * Gives the SHA-1 of the client jar, from a small record while that still describes the jar, else
 * by hashing the mapped file and writing a new record. A record is the magic, path length, path,
 * size, write time, record time and digest, closed by a digest of the bytes before it; the encoder
 * and decoder must keep the same order.
 */
#include "gamedata/jar_digest.h"

#include <chrono>
#include <cstring>
#include <utility>

#include "foundation/sha.h"
#include "gamedata/cache_file.h"
#include "platform/mapped_file.h"

namespace {

constexpr char kRecordMagic[8] = {'Z', 'A', 'R', 'N', 'J', 'A', 'R', '1'};
// A jar written less than this before its record is not trusted by its stamp alone.
constexpr int64_t kSettledNanos = 2'000'000'000;
// A record without its path and closing digest: 8 + 4 + 8 + 8 + 8 + 20 = 56 bytes.
constexpr size_t kFixedBytes = sizeof(kRecordMagic) + 4 + 8 + 8 + 8 + 20;

// The file system clock's now, in the unit of FileStamp::written.
int64_t file_clock_now() {
    return static_cast<int64_t>(std::filesystem::file_time_type::clock::now().time_since_epoch().count());
}

// The length of a clock tick differs between platforms, so the two seconds are converted: with
// ticks of 100 ns they are 20,000,000.
int64_t settled_ticks() {
    using Duration = std::filesystem::file_time_type::duration;
    return static_cast<int64_t>(
        std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(kSettledNanos)).count());
}

}  // namespace

std::string jar_digest_record_encode(const JarDigestRecord& record) {
    CacheWriter w;
    w.raw(kRecordMagic, sizeof(kRecordMagic));
    w.put(static_cast<uint32_t>(record.jar_path.size()));
    w.raw(record.jar_path.data(), record.jar_path.size());
    w.put(record.stamp.size);
    w.put(record.stamp.written);
    w.put(record.recorded);
    w.raw(record.digest.data(), record.digest.size());
    // Taken over everything written so far, so no field may be added after it.
    const CacheKey check = cache_digest(w.out);
    w.raw(check.data(), check.size());
    return std::move(w.out);
}

std::optional<JarDigestRecord> jar_digest_record_decode(std::span<const uint8_t> bytes) {
    // 76 bytes is the smallest record, one with an empty path; the test keeps the compare and the
    // length read inside the bytes.
    if (bytes.size() < kFixedBytes + 20 || std::memcmp(bytes.data(), kRecordMagic, sizeof(kRecordMagic)) != 0)
        return std::nullopt;
    CacheReader r{bytes, sizeof(kRecordMagic)};
    const uint32_t path_size = r.get<uint32_t>();
    // Summed in 64 bits, so a huge path length cannot wrap round to a match. The exact size also
    // bounds the resize and the reads below.
    if (bytes.size() != kFixedBytes + 20 + uint64_t{path_size}) return std::nullopt;
    const size_t body_size = bytes.size() - 20;
    const std::string_view body(reinterpret_cast<const char*>(bytes.data()), body_size);
    if (std::memcmp(cache_digest(body).data(), bytes.data() + body_size, sizeof(CacheKey)) != 0) return std::nullopt;
    JarDigestRecord record;
    record.jar_path.resize(path_size);
    r.take(record.jar_path.data(), path_size);
    record.stamp.size = r.get<uint64_t>();
    record.stamp.written = r.get<int64_t>();
    record.recorded = r.get<int64_t>();
    r.take(record.digest.data(), record.digest.size());
    return record;
}

bool jar_digest_record_holds(const JarDigestRecord& record, std::string_view jar_path, const FileStamp& stamp) {
    return record.jar_path == jar_path && record.stamp == stamp &&
           record.recorded - record.stamp.written >= settled_ticks();
}

Result<JarDigest> client_jar_digest(const std::filesystem::path& data_folder, const std::string& jar_path) {
    const std::filesystem::path record_path = data_folder / kJarDigestName;
    Result<FileStamp> stamp = file_stamp(path_from_utf8(jar_path));
    // Without a stamp there is nothing to compare a record with, so the jar is hashed and no
    // record is written.
    if (stamp) {
        if (Result<std::vector<uint8_t>> kept = file_read_all_bytes(record_path)) {
            std::optional<JarDigestRecord> record = jar_digest_record_decode(*kept);
            if (record && jar_digest_record_holds(*record, jar_path, *stamp)) return record->digest;
        }
    }
    JarDigestRecord record;
    {
        const MappedFile jar = TRY(mapped_file_open(jar_path));
        record.digest = sha1_digest(jar.bytes());
    }
    record.recorded = file_clock_now();
    // The stamp was taken before the read: a jar replaced while it was hashed has
    // another stamp by now, so the next start hashes it again.
    if (stamp) {
        record.jar_path = jar_path;
        record.stamp = *stamp;
        (void)file_write_replace(record_path, jar_digest_record_encode(record));
    }
    return record.digest;
}
