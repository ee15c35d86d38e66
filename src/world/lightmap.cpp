/*
 * Fills the light table in two passes: block light per column first, then for each sky and block
 * pair the sum of floor, sky and block light, clamped, lifted by night vision and last by
 * brightness. Both lifts divide by the largest channel, so they need the clamp before them. The
 * byte conversion walks the cells in the same order, which carries the layout over to the texels.
 */
#include "world/lightmap.h"

#include <algorithm>
#include <cmath>

namespace {

float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

float largest(const Rgb& c) { return std::max({c[0], c[1], c[2]}); }

}  // namespace

// The divisor runs from 4 down to 1 over levels 0 to 15, so the ends map to 0 and 1. Level 12
// gives 0.8 / 1.6 = 0.5.
float lightmap_curve(int level) {
    float x = static_cast<float>(level) / 15.0f;
    return x / (4.0f - 3.0f * x);
}

Lightmap lightmap_compute(const LightmapInput& in) {
    Lightmap out;
    Rgb floor{};
    for (size_t i = 0; i < 3; ++i) floor[i] = std::max(in.ambient_light_color[i], 0.6f * in.night_vision);

    // The block colour depends on the block level alone: tint it once per column.
    std::array<Rgb, 16> block_colour{};
    std::array<float, 16> block_strength{};
    for (int b = 0; b < 16; ++b) {
        // After squaring, w is 1 at levels 0 and 15 and 1/225 at 7 and 8, so mid levels keep the
        // tint and the ends go nine tenths of the way to white.
        float w = 2.0f * static_cast<float>(b) / 15.0f - 1.0f;
        w *= w;
        for (size_t i = 0; i < 3; ++i) {
            float c = in.block_light_color[i];
            block_colour[b][i] = c + 0.9f * w * (1.0f - c);
        }
        block_strength[b] = lightmap_curve(b) * in.block_factor;
    }

    for (int s = 0; s < 16; ++s) {
        float sky = lightmap_curve(s) * in.sky_factor;
        for (int b = 0; b < 16; ++b) {
            Rgb colour{};
            for (size_t i = 0; i < 3; ++i)
                colour[i] = clamp01(floor[i] + sky * in.sky_light_color[i] + block_strength[b] * block_colour[b][i]);
            if (in.night_vision > 0) {
                float m = largest(colour);
                if (m > 0 && m < 1)
                    for (float& c : colour) c += (c / m - c) * in.night_vision;
            }
            float m = largest(colour);
            if (m > 0) {
                float rest = 1.0f - m;
                // One factor for three channels keeps the hue. With m = 0.5, f is 0.9375 / 0.5 =
                // 1.875, so full brightness lifts the largest channel to 0.9375.
                float f = (1.0f - rest * rest * rest * rest) / m;
                for (float& c : colour) c += (c * f - c) * in.brightness;
            }
            out.cells[static_cast<size_t>(s * 16 + b)] = colour;
        }
    }
    return out;
}

std::array<uint8_t, 1024> lightmap_to_rgba8(const Lightmap& lightmap) {
    std::array<uint8_t, 1024> out{};
    for (size_t i = 0; i < 256; ++i) {
        for (size_t c = 0; c < 3; ++c) {
            // round() takes halves away from zero; the clamp also turns NaN into 0.
            float v = std::round(lightmap.cells[i][c] * 255.0f);
            out[i * 4 + c] = static_cast<uint8_t>(std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 255.0f));
        }
        out[i * 4 + 3] = 255;
    }
    return out;
}
