// ZIP reading: the end record is searched in the file's last 66000 bytes (room for
// the longest comment), the central directory is read with one read and parsed
// once, and each entry costs one local-header read and one data read.
//
// Sizes from the archive are checked against the file's size before any buffer is
// made for them, so a damaged directory cannot ask for gigabytes; such a read ends
// with the same end-of-input error the short read itself would give.
#include "foundation/zip.h"

#include "foundation/checksum.h"
#include "foundation/inflate.h"
#include "base/utf8.h"

#include <algorithm>

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr uint64_t kTailSearch = 66000;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Reads `size` bytes at `offset`, refusing without allocating when the file is too
// short to hold them.
Result<std::vector<uint8_t>> read_bounded(const ReadOnlyFile& file, uint64_t file_size,
                                          uint64_t offset, uint64_t size) {
    if (offset > file_size || size > file_size - offset) return unexpected_eof();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    TRY(read_only_file_read_at(file, offset, bytes));
    return bytes;
}

Result<void> parse_central_directory(std::span<const uint8_t> dir, ZipArchive& archive) {
    size_t pos = 0;
    while (dir.size() - pos >= kCentralHeaderSize && le32(&dir[pos]) == kCentralSignature) {
        const uint8_t* h = &dir[pos];
        ZipEntry entry;
        entry.compression_method = le16(h + 10);
        entry.crc32 = le32(h + 16);
        entry.compressed_size = le32(h + 20);
        entry.uncompressed_size = le32(h + 24);
        const size_t name_length = le16(h + 28);
        const size_t extra_length = le16(h + 30);
        const size_t comment_length = le16(h + 32);
        entry.local_header_offset = le32(h + 42);
        if (name_length > dir.size() - pos - kCentralHeaderSize)
            return invalid_data("zip-inhoudsopgave is beschadigd");
        // Names are UTF-8; each broken piece becomes one U+FFFD.
        std::string name = utf8_lossy(
            std::string_view(reinterpret_cast<const char*>(h + kCentralHeaderSize), name_length));
        archive.entries.insert_or_assign(std::move(name), entry);
        // Extra field and comment are not read; when they overrun, the walk just ends.
        size_t next = kCentralHeaderSize + name_length + extra_length + comment_length;
        if (next > dir.size() - pos) break;
        pos += next;
    }
    return {};
}

}  // namespace

Result<ZipArchive> zip_open(const std::string& path) {
    ZipArchive archive;
    archive.file = TRY(read_only_file_open(path));
    const uint64_t size = TRY(read_only_file_size(archive.file));
    archive.file_size = size;

    const uint64_t tail_size = std::min(size, kTailSearch);
    std::vector<uint8_t> tail = TRY(read_bounded(archive.file, size, size - tail_size, tail_size));
    if (tail.size() < kEndRecordSize) return invalid_data("geen geldig zip-bestand");
    size_t end = tail.size() - kEndRecordSize;
    while (le32(&tail[end]) != kEndSignature) {
        if (end == 0) return invalid_data("geen geldig zip-bestand");
        --end;
    }
    const uint8_t* record = &tail[end];
    const uint16_t entry_count = le16(record + 10);
    const uint32_t dir_size = le32(record + 12);
    const uint32_t dir_offset = le32(record + 16);

    std::vector<uint8_t> dir = TRY(read_bounded(archive.file, size, dir_offset, dir_size));
    archive.entries.reserve(entry_count);
    TRY(parse_central_directory(dir, archive));
    return archive;
}

Result<std::vector<uint8_t>> zip_read(ZipArchive& archive, std::string_view name) {
    auto found = archive.entries.find(name);
    if (found == archive.entries.end()) return not_found(std::string(name));
    const ZipEntry& entry = found->second;
    if (entry.uncompressed_size > kZipMaxEntrySize) return invalid_data("bestand in zip is te groot");

    std::vector<uint8_t> local = TRY(read_bounded(archive.file, archive.file_size,
                                                  entry.local_header_offset, kLocalHeaderSize));
    if (le32(local.data()) != kLocalSignature) return invalid_data("zip-bestand is beschadigd");
    // The local name and extra field may differ in length from the central ones.
    const uint64_t data_offset = entry.local_header_offset + kLocalHeaderSize +
                                 le16(&local[26]) + le16(&local[28]);
    std::vector<uint8_t> data = TRY(read_bounded(archive.file, archive.file_size, data_offset,
                                                 entry.compressed_size));

    std::vector<uint8_t> bytes;
    if (entry.compression_method == 0) {
        bytes = std::move(data);
    } else if (entry.compression_method == 8) {
        InflateBitReader reader{data, 0, 0, 0};
        auto inflated = inflate_raw(reader, entry.uncompressed_size);
        if (!inflated.ok()) return invalid_data(std::move(inflated).error().message);
        bytes = std::move(inflated).value();
        if (bytes.size() != entry.uncompressed_size)
            return invalid_data("bestand in zip heeft de verkeerde lengte");
    } else {
        return invalid_data("onbekende compressie in zip");
    }
    // Damage that still inflates cleanly, or any damage to a stored entry, shows
    // only here.
    if (kChecksumsVerified && crc32(kCrc32Initial, bytes) != entry.crc32)
        return invalid_data("controlegetal van bestand in zip klopt niet");
    return bytes;
}

Result<std::string> zip_read_text(ZipArchive& archive, std::string_view name) {
    std::vector<uint8_t> bytes = TRY(zip_read(archive, name));
    if (!text_is_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) return invalid_data("bestand is geen tekst");
    return std::string(bytes.begin(), bytes.end());
}
