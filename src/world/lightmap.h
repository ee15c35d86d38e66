// The 16 x 16 table that turns a block's sky and block light levels into a colour.
// Computed on the CPU each frame from a handful of inputs; the renderer uploads it
// only when a value changed.
#pragma once

#include <array>
#include <cstdint>

#include "world/environment.h"

struct LightmapInput {
    float sky_factor = 1.0f;
    float block_factor = 1.4f;
    Rgb sky_light_color{1, 1, 1};
    Rgb block_light_color{216.0f / 255, 216.0f / 255, 140.0f / 255};
    Rgb ambient_light_color{10.0f / 255, 10.0f / 255, 10.0f / 255};
    float brightness = 0.5f;    // the brightness option, 0..1
    float night_vision = 0.0f;  // strength of the effect, 0..1
};

// Entry s * 16 + b holds sky level s, block level b.
struct Lightmap {
    std::array<Rgb, 256> cells{};
};

Lightmap lightmap_compute(const LightmapInput& input);

// RGBA8 texels in the same order, alpha 255.
std::array<uint8_t, 1024> lightmap_to_rgba8(const Lightmap& lightmap);

// The level curve x / (4 - 3x) of a level 0..15.
float lightmap_curve(int level);
