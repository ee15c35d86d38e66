// The one protocol and game version this client speaks, sent in every handshake.
#pragma once

#include <cstdint>

inline constexpr const char* kMinecraftVersion = "26.3";
inline constexpr int32_t kProtocolVersion = 777;
