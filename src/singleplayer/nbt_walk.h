// A walk over raw NBT bytes that builds no tree: it finds where each child of a
// compound starts and ends, so one tag can be added to a file while every other byte
// stays exactly as the game wrote it. The bytes come from a world on disk and may be
// anything: every length is checked against the buffer, and nesting deeper than
// kNbtMaxDepth (the NBT reader's own limit) fails instead of recursing on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "foundation/nbt.h"

inline constexpr uint8_t kNbtCompound = 10;
inline constexpr uint8_t kNbtIntArray = 11;

struct NbtChild {
    std::string name;       // UTF-8, invalid bytes replaced
    size_t tag_offset = 0;  // the type byte
    size_t payload_offset = 0;
    uint8_t type = 0;
    size_t end = 0;  // just after the payload
};

struct NbtCompoundListing {
    std::vector<NbtChild> children;
    size_t end_offset = 0;  // the compound's TAG_End byte
};

// The children of the compound whose first child starts at `start`. Their payloads
// are walked from depth 0.
Result<NbtCompoundListing> nbt_list_compound(std::span<const uint8_t> buffer, size_t start);

// The offset just after one payload of `type` at `offset`; depth counts the
// compounds and lists around it.
Result<size_t> nbt_skip_payload(std::span<const uint8_t> buffer, size_t offset, uint8_t type, uint32_t depth);
