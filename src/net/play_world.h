// Decoders of the play packets that change blocks or the clock: one block update, a
// section's worth of block updates and the time update. Each reads one packet body
// and leaves it unchanged; bytes after the last field it reads are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "net/play_types.h"

inline constexpr size_t kSectionUpdateMaxEntries = 4096;  // one per block of a section
inline constexpr size_t kTimeUpdateMaxClocks = 64;

// Packed block position, then the new block state id.
Result<BlockChange> decode_block_update(std::span<const uint8_t> body);

// A packed section position and up to 4096 VarLong entries, each a block within the
// section (low 12 bits) and its state (the rest).
Result<std::vector<BlockChange>> decode_section_blocks_update(std::span<const uint8_t> body);

// The time of the first clock, or of the older single-time form; nothing when the
// packet names no clock or cannot be read. Never fails: a missing time update only
// lets the client's own clock run on.
std::optional<WorldTime> decode_time_update(std::span<const uint8_t> body);
