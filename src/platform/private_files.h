// Files that only this user may read: the launcher's store, its lock with the access
// token, and the page forwarder. Folders are made for the owner alone, files are
// written for the owner alone, and a replacing write is durable: once it returns, a
// crash or power cut leaves the old file or the new one, never an empty or cut one.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/error.h"

// Creates the folder with every missing parent, each new one for the owner alone, and
// narrows the folder itself to the owner (it is the program's own). Windows keeps the
// user profile's inherited rights, which already shut other users out.
Result<void> dir_create_private(const std::filesystem::path& path);

// Writes the bytes to `temporary` (created for the owner alone, truncated), flushes
// them to the disk, renames the file over `path` and flushes the folder, so the
// rename itself survives a crash. On failure `path` keeps its old content. Files
// that a crash may lose (a lock, a page forwarder) skip the flushes, which can take
// long on a busy disk.
enum class Flush : bool { No, Yes };
Result<void> file_replace_private(const std::filesystem::path& path, const std::filesystem::path& temporary,
                                  std::string_view bytes, Flush flush = Flush::Yes);

// The permission bits of a file or folder (0600 and the like); Windows has none and
// answers 0. For tests and checks.
Result<unsigned> path_mode_bits(const std::filesystem::path& path);
