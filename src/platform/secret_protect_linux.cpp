#include "platform/secret_protect.h"

// No per-user protection service is assumed on Linux; the files that hold secrets are
// the owner's alone instead (platform/private_files.h).
std::optional<std::vector<uint8_t>> os_protect_bytes(std::span<const uint8_t>) { return std::nullopt; }
std::optional<std::vector<uint8_t>> os_unprotect_bytes(std::span<const uint8_t>) { return std::nullopt; }
