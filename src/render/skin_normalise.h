// Turns a downloaded skin into the 64 x 64 layout the player model samples: the old
// 64 x 32 layout gets its left arm and leg as mirrored copies of the right ones, and
// the areas that must be solid are made opaque.
#pragma once

#include <optional>

#include "foundation/png.h"

inline constexpr uint32_t kSkinSide = 64;

// A 64 x 64 skin from a 64 x 64 or 64 x 32 image; nothing for any other size. Only
// alpha bytes change where areas are forced solid or clear; colours stay.
std::optional<PngImage> skin_normalise(const PngImage& image);
