// The frames of Discord's local IPC: an opcode and a length, both u32 little-endian,
// then a JSON payload. The same frame goes both ways.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

inline constexpr uint32_t kDiscordOpHandshake = 0;
inline constexpr uint32_t kDiscordOpFrame = 1;
// A longer incoming payload is refused before a byte of it is read.
inline constexpr uint32_t kDiscordMaxPayload = 0x100000;

struct DiscordFrame {
    uint32_t opcode = 0;
    std::string payload;  // valid UTF-8: broken sequences read as U+FFFD
};

// Fills the whole buffer from the endpoint or fails.
using DiscordReadExact = std::function<Result<void>(std::span<uint8_t>)>;

// The bytes of one frame, to be written in one piece.
std::vector<uint8_t> discord_ipc_write(uint32_t opcode, std::string_view payload);

// One frame; "te groot bericht van Discord" for a payload above the limit, else the
// reader's error.
Result<DiscordFrame> discord_ipc_read(const DiscordReadExact& read_exact);
