// The fixed colour of every tint byte: grass, foliage, water, stems, redstone wire and
// the plain colours of blocks drawn without a texture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct TintColour {
    float r = 1, g = 1, b = 1;
    friend bool operator==(const TintColour&, const TintColour&) = default;
};

inline constexpr size_t kTintTableSize = 64;

// Indexed by tint byte; a byte of 64 or more has no entry and users draw it white.
struct TintTable {
    std::array<TintColour, kTintTableSize> colours{};
};

// Fills all 64 entries with the default colours.
void blocks_default_tint_table(TintTable& table);
