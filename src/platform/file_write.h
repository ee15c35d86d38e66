// Writing small files that another process (the launcher) may read at any moment.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

// Replaces the file's whole contents: the bytes go to a temporary file in the same
// folder, which is then renamed over the old one, so a reader sees the old file or
// the new one, never a cut-off half. The error is the system's text.
Result<void> file_write_replace(const std::string& path, std::string_view bytes);

enum class NewFile { Written, Taken };

// Creates the file only when nothing has its name yet, in one step with the check, and
// writes the bytes into it. Taken: the name was in use and nothing was written. A
// failed write leaves what was written. The error is the system's text.
Result<NewFile> file_write_new(const std::string& path, std::string_view bytes);

// Appends the bytes, creating the file when absent. The file is opened and closed for
// this one write, shared for reading, writing and deleting, so another process may
// read or delete it between writes. False when it cannot be opened or written.
bool file_append(const std::string& path, std::string_view bytes);

// Deletes the file; a missing file or a failure is not reported.
void file_remove_quietly(const std::string& path);

// A name beside `path` that no other writer picks: the path, ".tmp-" and random hex.
std::string file_temporary_name(const std::string& path);
