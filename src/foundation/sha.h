// SHA-1 and SHA-256 (FIPS 180-4), one-shot over bytes held in memory. The SHA
// instructions are used when the processor has them; the portable code gives the
// same digests everywhere else.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

std::array<uint8_t, 20> sha1_digest(std::span<const uint8_t> bytes);

// 64 lower-case hexadecimal digits.
std::string sha256_digest(std::span<const uint8_t> bytes);
