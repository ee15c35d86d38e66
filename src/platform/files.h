// Files and folders of the game-data folder and of other launchers' installations:
// whole-file reads, writes that never leave a half-written file under the real name,
// copies, renames, listings and removal. Failures carry the operating system's text
// ("<text> (os error N)") with kind Other.
//
// Paths cross this interface as std::filesystem::path; text that came from outside
// (UTF-8 arguments, JSON) becomes a path through path_from_utf8, and a path shown in
// a message goes back through path_to_utf8, so that Windows never falls back to the
// ANSI code page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

std::filesystem::path path_from_utf8(std::string_view text);
// Characters that are not valid in the path's encoding become U+FFFD.
std::string path_to_utf8(const std::filesystem::path& path);

// A regular file (links followed).
bool is_file(const std::filesystem::path& path);
bool is_dir(const std::filesystem::path& path);
bool path_exists(const std::filesystem::path& path);
// The path itself is a symbolic link (or, on Windows, another kind of reparse point
// that the standard library reports as one); the link is not followed.
bool path_is_link(const std::filesystem::path& path);
// The absolute path with every link, "." and ".." resolved; the path must exist.
Result<std::filesystem::path> path_real(const std::filesystem::path& path);

// Every read opens regular files only (platform/regular_file.h): a FIFO, a device or a
// socket under the name is refused with a message naming it, never waited on.
Result<std::string> file_read_all(const std::filesystem::path& path);
// The same as bytes, for decoders that keep the file in memory.
Result<std::vector<uint8_t>> file_read_all_bytes(const std::filesystem::path& path);
// At most max_bytes from the start of the file (fewer when it is shorter).
Result<std::string> file_read_prefix(const std::filesystem::path& path, size_t max_bytes);
// The whole file when it holds at most max_bytes; a larger one is refused with
// "<path> is groter dan <max>" without being read.
Result<std::string> file_read_capped(const std::filesystem::path& path, size_t max_bytes);
// At most max_bytes from the end of the file (the whole file when it is shorter).
Result<std::string> file_read_tail(const std::filesystem::path& path, size_t max_bytes);
Result<uint64_t> file_size(const std::filesystem::path& path);

// What tells a file's contents apart without reading them: its size and the time it
// was last written (in the file system's own clock, only compared for equality).
struct FileStamp {
    uint64_t size = 0;
    int64_t written = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
Result<FileStamp> file_stamp(const std::filesystem::path& path);

// The part name beside a file: the bytes go there first and reach the real name by a
// rename once they are whole and checked.
std::filesystem::path part_path(const std::filesystem::path& path);

// file_write_replace (platform/file_write.h) for a path: the bytes reach the name
// whole or not at all, and on failure path keeps its old content.
Result<void> file_write_replace(const std::filesystem::path& path, std::string_view bytes);
// The same for a copy of another file.
Result<void> file_copy_replace(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames within one volume, replacing a file of the new name; a folder moves only
// to a name that is free.
Result<void> file_rename(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file or a folder with everything in it; a path that does not exist is
// no error.
Result<void> path_remove_all(const std::filesystem::path& path);
// Removes a file or an empty folder when present; failures are ignored.
void path_remove_quietly(const std::filesystem::path& path);
Result<void> dir_create_all(const std::filesystem::path& path);

// The entries of a folder that are folders (links followed), in the order the
// operating system lists them; entries that cannot be examined are skipped. Nothing
// when the folder cannot be listed.
std::optional<std::vector<std::filesystem::path>> fs_list_subdirs(const std::filesystem::path& path);
// Every entry of a folder, files and folders alike; empty when it cannot be listed.
std::vector<std::filesystem::path> fs_list_entries(const std::filesystem::path& path);

// Lets the owner, group and others run the file where they may read it (a program of
// a downloaded Java runtime). Windows has no such bit: nothing to do there.
Result<void> file_set_executable(const std::filesystem::path& path);
