// Sign-in secrets as stored text: "dpapi:" and the hexadecimal blob of the system's
// per-user protection, or "plain:" and the secret's own bytes in hexadecimal where
// the system cannot protect it (the store file is the owner's alone either way).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::string protect_secret(std::string_view secret);
// The secret back, or nothing for any text it cannot read (the caller asks the user
// to sign in again).
std::optional<std::string> unprotect_secret(std::string_view stored);

std::string hex_encode(std::span<const uint8_t> bytes);
// Nothing for an odd length or a pair that is not two hexadecimal digits (either case).
std::optional<std::vector<uint8_t>> hex_decode(std::string_view text);
