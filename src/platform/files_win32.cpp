#include "platform/files.h"

// Windows runs a file by its name's extension; there is no bit to set.
Result<void> file_set_executable(const std::filesystem::path&) { return {}; }
