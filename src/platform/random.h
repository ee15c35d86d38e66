// Random bytes from the operating system's generator, for secrets (connection keys,
// RSA padding, tokens and passwords).
#pragma once

#include <cstdint>
#include <span>

#include "base/error.h"

// Fills the whole span; fails only when the OS generator does ("Other" with the OS text).
Result<void> os_random_bytes(std::span<uint8_t> out);
