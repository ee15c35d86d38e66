// Whole numbers from floating-point values that may come from a server. A plain cast
// of a value outside the target's range (or of NaN) is undefined behaviour, so every
// such value goes through these: truncated towards zero, NaN as 0, out-of-range
// values held at the nearest limit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

inline int32_t float_to_i32_saturating(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

inline int64_t float_to_i64_saturating(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (value >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// floor() as an i32 cell coordinate, with the same saturation.
inline int32_t floor_to_i32_saturating(double value) { return float_to_i32_saturating(std::floor(value)); }

// A fraction kept to [0, 1], NaN as 0.
inline float unit_clamped(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
