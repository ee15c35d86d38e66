// The one game version this client plays and prepares its data files for, and the
// oldest Java that runs that version's server.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr std::string_view kGameVersion = "26.3";
inline constexpr uint32_t kJavaMajorRequired = 25;
