/*
 * Wraps std::filesystem and the regular-file reader so that file system errors come back as a
 * Result, a bool or an empty list. Prefix, whole and capped reads go through read_prefix_into,
 * which grows one buffer until the cap or the end of the file; the tail read seeks and fills a
 * buffer of its own. Replacing writes and copies put the bytes under another name first and then
 * rename it.
 */
#include "platform/files.h"

#include <algorithm>
#include <span>
#include <system_error>

#include "platform/file_write.h"
#include "platform/regular_file.h"

namespace fs = std::filesystem;

namespace {

Error fs_error(const std::error_code& ec) {
    return other_error(ec.message() + " (os error " + std::to_string(ec.value()) + ")");
}


}  // namespace

fs::path path_from_utf8(std::string_view text) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string path_to_utf8(const fs::path& path) {
    try {
        const std::u8string text = path.u8string();
        return std::string(reinterpret_cast<const char*>(text.data()), text.size());
    } catch (const std::exception&) {
        // A Windows name with a lone surrogate has no UTF-8 form.
        std::string out;
        // Each byte outside ASCII becomes one U+FFFD here, so the result is for showing and may
        // not lead back to the file.
        for (char c : path.string()) out += (static_cast<unsigned char>(c) < 0x80) ? std::string(1, c) : "\xEF\xBF\xBD";
        return out;
    }
}

bool is_file(const fs::path& path) {
    // The overload with an error code does not throw on a file system error; a path that cannot be
    // examined counts as false, here and in the checks below.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool is_dir(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool path_exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool path_is_link(const fs::path& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

Result<fs::path> path_real(const fs::path& path) {
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    if (ec) return fs_error(ec);
    return real;
}

namespace {

// Reads into any contiguous byte container with `reserve`, `resize` and `data`, from
// a regular file only: a FIFO or a device under the name would block or never end.
template <typename Bytes>
Result<Bytes> read_prefix_into(const fs::path& path, size_t max_bytes) {
    RegularFile file = TRY(regular_file_open(path));
    Bytes bytes;
    // Sized from the file up front, so a large file is read straight into its place
    // instead of being copied each time the buffer grows; a size that is wrong (a file
    // still being written) only costs growth again. Bounded, so a sparse file of
    // absurd size asks for no memory.
    if (Result<uint64_t> size = regular_file_size(file))
        bytes.reserve(static_cast<size_t>(std::min<uint64_t>({*size, max_bytes, uint64_t{1} << 30})));
    constexpr size_t kChunk = size_t{1} << 16;
    while (bytes.size() < max_bytes) {
        const size_t at = bytes.size();
        // Takes the room already reserved or 64 KiB, whichever is larger, but never beyond the
        // cap: with 100 bytes read, a capacity of 100 and a cap of 1000, want is min(65536, 900) =
        // 900.
        const size_t want = std::min(std::max(kChunk, bytes.capacity() - at), max_bytes - at);
        bytes.resize(at + want);
        Result<size_t> got = regular_file_read(file, std::span(reinterpret_cast<uint8_t*>(bytes.data() + at), want));
        if (!got) return std::move(got).error();
        // Trimmed to what was read, so size() is the count of real bytes at the top of each round
        // and a short read simply leads to another.
        bytes.resize(at + *got);
        if (*got == 0) break;
    }
    return bytes;
}

std::string byte_count_text(uint64_t bytes) {
    // Only exact multiples take a larger unit, so the text never rounds: 2097152 is "2 MiB", while
    // 1536 stays "1536 bytes".
    if (bytes >= (uint64_t{1} << 20) && bytes % (uint64_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

Result<std::string> file_read_prefix(const fs::path& path, size_t max_bytes) {
    return read_prefix_into<std::string>(path, max_bytes);
}

Result<std::string> file_read_capped(const fs::path& path, size_t max_bytes) {
    const std::string too_large = path_to_utf8(path) + " is groter dan " + byte_count_text(max_bytes);
    {
        RegularFile file = TRY(regular_file_open(path));
        Result<uint64_t> size = regular_file_size(file);
        // A size that cannot be had refuses nothing yet; the check after the read decides.
        if (size && *size > max_bytes) return invalid_data(too_large);
    }
    // A file that grows between the look and the read is still cut off at the cap.
    std::string bytes = TRY(read_prefix_into<std::string>(path, max_bytes == SIZE_MAX ? max_bytes : max_bytes + 1));
    // The read asked for one byte more than the cap, so a file grown past it shows: with a cap of
    // 10, a 12-byte file yields 11 bytes and is refused. SIZE_MAX is passed unchanged, since
    // adding 1 would wrap to 0.
    if (bytes.size() > max_bytes) return invalid_data(too_large);
    return bytes;
}

Result<std::string> file_read_tail(const fs::path& path, size_t max_bytes) {
    RegularFile file = TRY(regular_file_open(path));
    const uint64_t size = TRY(regular_file_size(file));
    // A 100-byte file with max_bytes 30 starts at 70; one of 30 bytes or fewer starts at 0.
    const uint64_t start = size > max_bytes ? size - max_bytes : 0;
    TRY(regular_file_seek(file, start));
    std::string bytes(static_cast<size_t>(size - start), '\0');
    size_t filled = 0;
    while (filled < bytes.size()) {
        const size_t got = TRY(regular_file_read(
            file, std::span(reinterpret_cast<uint8_t*>(bytes.data() + filled), bytes.size() - filled)));
        // The size was taken once, before reading: bytes added later are left out, and a file that
        // shrank ends the loop early and is trimmed below.
        if (got == 0) break;
        filled += got;
    }
    bytes.resize(filled);
    return bytes;
}

Result<std::vector<uint8_t>> file_read_all_bytes(const fs::path& path) {
    return read_prefix_into<std::vector<uint8_t>>(path, SIZE_MAX);
}

Result<std::string> file_read_all(const fs::path& path) { return file_read_prefix(path, SIZE_MAX); }

Result<uint64_t> file_size(const fs::path& path) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) return fs_error(ec);
    return static_cast<uint64_t>(size);
}

Result<FileStamp> file_stamp(const fs::path& path) {
    FileStamp stamp;
    // The leading :: is needed: a plain call would also find std::filesystem::file_size through
    // its argument's type and be ambiguous.
    stamp.size = TRY(::file_size(path));
    std::error_code ec;
    const fs::file_time_type written = fs::last_write_time(path, ec);
    if (ec) return fs_error(ec);
    stamp.written = static_cast<int64_t>(written.time_since_epoch().count());
    return stamp;
}

fs::path part_path(const fs::path& path) {
    fs::path part = path;
    part += ".part";
    return part;
}

Result<void> file_write_replace(const fs::path& path, std::string_view bytes) {
    // The std::string argument picks the overload from platform/file_write.h, so this does not
    // call itself.
    return file_write_replace(path_to_utf8(path), bytes);
}

// The part file lies beside the target, so the rename stays within one volume. A part left by an
// earlier run is overwritten, and a failure here removes it.
Result<void> file_copy_replace(const fs::path& from, const fs::path& to) {
    const fs::path part = part_path(to);
    std::error_code ec;
    fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        path_remove_quietly(part);
        return fs_error(ec);
    }
    Result<void> renamed = file_rename(part, to);
    if (!renamed) path_remove_quietly(part);
    return renamed;
}

Result<void> path_remove_all(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) return fs_error(ec);
    return {};
}

void path_remove_quietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

Result<void> dir_create_all(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) return fs_error(ec);
    // Catches a name held by something other than a folder, even where create_directories reports
    // no error for it.
    if (!fs::is_directory(path, ec)) return fs_error(std::make_error_code(std::errc::not_a_directory));
    return {};
}

std::optional<std::vector<fs::path>> fs_list_subdirs(const fs::path& path) {
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) return std::nullopt;
    std::vector<fs::path> out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        // An error midway ends the listing with what was found so far; nullopt is returned only
        // when the folder cannot be opened.
        if (ec) break;
        std::error_code entry_ec;
        if (it->is_directory(entry_ec) && !entry_ec) out.push_back(it->path());
    }
    return out;
}

std::vector<fs::path> fs_list_entries(const fs::path& path) {
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    std::vector<fs::path> out;
    // Unlike fs_list_subdirs, this gives the same empty list for a folder that cannot be opened
    // and for an empty one.
    if (ec) return out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        out.push_back(it->path());
    }
    return out;
}
