// JSON documents read from files; the parser itself (json.h) never touches the disk.
#pragma once

#include <filesystem>

#include "base/error.h"
#include "foundation/json.h"

// Reads and parses a whole file. A file that cannot be read, or is not UTF-8, fails
// with "kan <path> niet lezen: <reason>"; parse errors come back without the path.
Result<JsonValue> json_read_file(const std::filesystem::path& path);
