// The operating system's protection of stored secrets for the current user (Windows
// data protection). Where the system has none, both calls answer nothing and the
// caller keeps the secret in its unprotected form.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The protected blob of the bytes, or nothing when the system cannot protect them.
std::optional<std::vector<uint8_t>> os_protect_bytes(std::span<const uint8_t> bytes);
// The bytes back, or nothing for a blob of another user or machine, or a damaged one.
std::optional<std::vector<uint8_t>> os_unprotect_bytes(std::span<const uint8_t> blob);
