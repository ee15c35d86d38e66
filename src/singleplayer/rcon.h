// The remote console of the local server (the Source RCON framing the game server
// speaks): a login with the run's password, then commands. Used only towards
// 127.0.0.1, to ask a server left from an earlier run to save and stop.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/socket.h"

inline constexpr int32_t kRconLogin = 3;
inline constexpr int32_t kRconCommand = 2;
// The reply id of a refused login.
inline constexpr int32_t kRconRefused = -1;

// Length, request id, type (all little-endian), the payload and two zero bytes.
std::vector<uint8_t> rcon_request(int32_t request_id, int32_t type, std::string_view payload);

// Reads one reply through `read_exact` (which fills the whole span or fails): its
// length, then at most 64 KiB of body, whose first four bytes are the reply's request
// id; -1 for a body shorter than that.
Result<int32_t> rcon_read_reply(const std::function<Result<void>(std::span<uint8_t>)>& read_exact);

// One request written whole and its reply read; the reply's request id.
Result<int32_t> rcon_exchange(Socket& socket, int32_t request_id, int32_t type, std::string_view payload);
