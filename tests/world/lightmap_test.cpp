// The light table: the level curve, the cells at the corners of the table, night
// vision and brightness, and the texel conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "world/lightmap.h"

namespace {

const Rgb& cell(const Lightmap& m, int sky, int block) { return m.cells[static_cast<size_t>(sky * 16 + block)]; }
float largest(const Rgb& c) { return std::max({c[0], c[1], c[2]}); }

TEST(Lightmap, CurveAtKnownLevels) {
    EXPECT_EQ(lightmap_curve(0), 0.0f);
    EXPECT_FLOAT_EQ(lightmap_curve(12), 0.5f);
    EXPECT_NEAR(lightmap_curve(13), 0.6190476f, 1e-6);
    EXPECT_NEAR(lightmap_curve(14), 0.7777777f, 1e-6);
    EXPECT_FLOAT_EQ(lightmap_curve(15), 1.0f);
}

TEST(Lightmap, CellsWithoutBrightness) {
    LightmapInput in;
    in.brightness = 0;
    Lightmap m = lightmap_compute(in);
    // Darkness is the ambient colour.
    for (float c : cell(m, 0, 0)) EXPECT_NEAR(c, 10.0f / 255, 1e-6);
    // Half sky light (level 12) on top of it.
    for (float c : cell(m, 12, 0)) EXPECT_NEAR(c, 10.0f / 255 + 0.5f, 1e-6);
    // Block level 12: curve 0.5 x 1.4, colour tinted with w = 0.36.
    const float tinted_blue = 140.0f / 255 + 0.9f * 0.36f * (1 - 140.0f / 255);
    EXPECT_NEAR(cell(m, 0, 12)[2], 10.0f / 255 + 0.7f * tinted_blue, 1e-6);
    // Full light saturates.
    EXPECT_EQ(cell(m, 15, 15), (Rgb{1, 1, 1}));
    // Rows are sky levels: half the sky factor darkens only the sky part.
    in.sky_factor = 0.5f;
    EXPECT_NEAR(cell(lightmap_compute(in), 15, 0)[0], 10.0f / 255 + 0.5f, 1e-6);
}

TEST(Lightmap, NightVisionAndBrightness) {
    LightmapInput in;
    in.night_vision = 1;
    in.brightness = 0;
    Lightmap seeing = lightmap_compute(in);
    for (const Rgb& c : seeing.cells) EXPECT_NEAR(largest(c), 1.0f, 1e-6);

    in = LightmapInput{};
    in.brightness = 0;
    Lightmap dull = lightmap_compute(in);
    in.brightness = 1;
    Lightmap bright = lightmap_compute(in);
    for (size_t i = 0; i < 256; ++i) {
        float v = largest(dull.cells[i]);
        float expected = 1 - std::pow(1 - v, 4.0f);
        EXPECT_NEAR(largest(bright.cells[i]), expected, 1e-5) << i;
    }
}

TEST(Lightmap, TexelsRoundAndClamp) {
    Lightmap m;
    m.cells[0] = {0.5f, -1.0f, 2.0f};
    m.cells[1] = {NAN, 1.0f / 255, 1.0f};
    std::array<uint8_t, 1024> t = lightmap_to_rgba8(m);
    EXPECT_EQ(t[0], 128);
    EXPECT_EQ(t[1], 0);
    EXPECT_EQ(t[2], 255);
    EXPECT_EQ(t[3], 255);
    EXPECT_EQ(t[4], 0);
    EXPECT_EQ(t[5], 1);
    EXPECT_EQ(t[6], 255);
    EXPECT_EQ(t[1023], 255);
    EXPECT_EQ(t[1020], 0);
}

}  // namespace
