// Crack faces over the shape of a block being broken: every face of every box, just
// outside it, with clamped upright texture coordinates and the stage as layer.
#include <gtest/gtest.h>

#include <algorithm>

#include "render/crack_overlay.h"

namespace {

TEST(CrackGeometry, StairBoxesGetFacesJustOutsideWithClampedCoordinates) {
    const CrackEntry stair{5, 64, -3, 4, {{0, 0, 0, 1, 0.5f, 1}, {0, 0.5f, 0.5f, 1, 1, 1}}};
    std::vector<float> v;
    crack_geometry_append(std::span(&stair, 1), {4, 60, -3}, v);
    ASSERT_EQ(v.size(), 2u * 6 * 6 * kCrackVertexFloats);
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    for (size_t i = 0; i < v.size(); i += kCrackVertexFloats) {
        for (size_t k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], v[i + k]);
            high[k] = std::max(high[k], v[i + k]);
        }
        EXPECT_GE(v[i + 3], 0);
        EXPECT_LE(v[i + 3], 1);
        EXPECT_GE(v[i + 4], 0);
        EXPECT_LE(v[i + 4], 1);
        EXPECT_EQ(v[i + 5], 4) << "the stage is the layer";
    }
    // Relative to the camera block (4, 60, -3): the block sits at (1, 4, 0), grown 0.002.
    EXPECT_FLOAT_EQ(low[0], 1 - 0.002f);
    EXPECT_FLOAT_EQ(high[0], 2 + 0.002f);
    EXPECT_FLOAT_EQ(low[1], 4 - 0.002f);
    EXPECT_FLOAT_EQ(high[1], 5 + 0.002f);
    EXPECT_FLOAT_EQ(low[2], -0.002f);

    // The lower box's −X face (the first six vertices): u runs along z, v = 1 − y, so
    // a half-high box shows the lower half of the texture, clamped at the grown edges.
    for (size_t i = 0; i < 6; ++i) {
        const float* p = &v[i * kCrackVertexFloats];
        EXPECT_FLOAT_EQ(p[0], 1 - 0.002f);
        EXPECT_FLOAT_EQ(p[3], std::clamp(p[2], 0.0f, 1.0f));
        EXPECT_FLOAT_EQ(p[4], 1 - std::clamp(p[1] - 4, 0.0f, 1.0f));
        EXPECT_GE(p[4], 0.5f - 0.002f) << "the lower half of the texture";
    }
}

TEST(CrackGeometry, StagesClampAndEmptyShapesAreTheCube) {
    const std::vector<CrackEntry> entries{{0, 0, 0, 2147483647, {}}, {0, 0, 0, -5, {}}};
    std::vector<float> v;
    crack_geometry_append(entries, {0, 0, 0}, v);
    ASSERT_EQ(v.size(), 2u * 36 * kCrackVertexFloats);
    EXPECT_EQ(v[5], 9);
    EXPECT_EQ(v[36 * kCrackVertexFloats + 5], 0);
    // Far from the origin the offset is taken before it becomes a float.
    v.clear();
    const CrackEntry far{2000000000, 0, 0, 1, {}};
    crack_geometry_append(std::span(&far, 1), {1999999999, 0, 0}, v);
    EXPECT_FLOAT_EQ(v[0], 1 - 0.002f);
}

TEST(CrackGeometry, StageLayersKeepOnlyWholeStages) {
    std::vector<uint8_t> red(kCrackLayerBytes, 0), broken(100, 7);
    for (size_t i = 0; i < red.size(); i += 4) red[i] = 200;
    std::vector<std::span<const uint8_t>> stages(10, std::span<const uint8_t>(red));
    stages[3] = broken;
    const auto layers = crack_texture_layers(stages);
    ASSERT_EQ(layers.size(), 10 * kCrackLayerBytes);
    EXPECT_EQ(layers[0], 200);
    EXPECT_EQ(layers[1], 0);
    EXPECT_EQ(layers[3 * kCrackLayerBytes + 1], 0xFF) << "a stage of the wrong size is opaque white";
}

}  // namespace
