// Particle billboards on the CPU: size over life by curve, the texture kinds and the
// sprite scales, the light of the block a particle is in, and positions that are not
// finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/particle_billboards.h"

namespace {

// Builds a particle at rest: both positions are equal, so interpolation gives the same finite
// point at any partial tick. The lifetime of 10 makes age 5 exactly half of life.
LiveParticle particle_at(double x, double y, double z) {
    LiveParticle p;
    p.pos = p.prev_pos = {x, y, z};
    p.size = 0.5f;
    p.lifetime = 10;
    return p;
}

// Gives each light level its own colour: red rises with the low four bits of the cell index, green
// with the high four, and blue is fixed. A swapped nibble therefore shows in the vertex colour.
Lightmap graded_lightmap() {
    Lightmap out;
    for (size_t i = 0; i < out.cells.size(); ++i) out.cells[i] = {float(i % 16) / 15.0f, float(i / 16) / 15.0f, 0.25f};
    return out;
}

std::vector<float> build(const std::deque<LiveParticle>& particles, std::span<const std::array<float, 2>> scales = {},
                         const BlockLightLookup& light = {}, BillboardView view = {}) {
    // The two leftover floats must be gone afterwards. A builder that appended would break the
    // size and empty checks and shift each offset the tests read.
    std::vector<float> out{9, 9};
    particles_build_billboards(particles, view, scales, light, graded_lightmap(), out);
    return out;
}

TEST(ParticleBillboards, SizeFollowsTheCurveOverLife) {
    // Looking along +z (yaw 0, pitch 0) corner 0 lies at centre + (s, -s, 0).
    const struct {
        uint8_t curve;
        // Life fraction is (age + partial) / 10. For curve 1, 0.15625 / 10 = 0.015625, and 32
        // times that is 0.5, so the size 0.5 shrinks to 0.25.
        int32_t age;
        float partial, half_size;
    } cases[] = {{0, 5, 0, 0.5f},          {1, 0, 0.15625f, 0.25f},  // 32 t = 0.5
                 {1, 5, 0, 0.5f},          {2, 5, 0, 0.5f * (1 - 0.5f * 0.25f)},
                 {3, 5, 0, 0.5f * 0.75f}, {4, 5, 0, 0.5f * 0.75f}, {4, 0, 0, 0.0f}, {3, 10, 0, 0.0f}};
    for (const auto& c : cases) {
        LiveParticle p = particle_at(3.25, 70.5, -2.75);
        p.size_curve = c.curve;
        p.age = c.age;
        BillboardView view;
        view.partial_tick = c.partial;
        // Vertices are relative to the view origin, so the centre becomes (0.25, 0.5, 0.25),
        // values a float holds exactly.
        view.origin = {3, 70, -3};
        const auto v = build({p}, {}, {}, view);
        // A particle of size zero yields no vertices at all, not six that coincide.
        if (c.half_size == 0) {
            EXPECT_TRUE(v.empty()) << "curve " << int(c.curve) << " age " << c.age;
            continue;
        }
        ASSERT_EQ(v.size(), 6 * kParticleVertexFloats) << "curve " << int(c.curve);
        EXPECT_FLOAT_EQ(v[0], 0.25f + c.half_size) << "curve " << int(c.curve) << " age " << c.age;
        EXPECT_FLOAT_EQ(v[1], 0.5f - c.half_size);
        EXPECT_FLOAT_EQ(v[2], 0.25f);
    }
}

TEST(ParticleBillboards, TextureKindsPickTheirCoordinatesAndArray) {
    // Only sprite 0 has a scale. Index 3 lies past the list and is expected to fall back to 0.5 on
    // both axes.
    const std::vector<std::array<float, 2>> scales{{0.5f, 0.25f}};
    // kind, index, cell -> uv0, uv1, which
    const struct {
        // A cell is a quarter of the texture on each axis. Sprite cell (3, 1) under scale (0.5,
        // 0.25) spans u from 3/4 x 0.5 = 0.375 to 0.5, and v from 1/4 x 0.25 = 0.0625 to 0.125.
        uint16_t kind, index;
        float cu, cv;
        std::array<float, 4> uv;  // u0 v0 u1 v1
        float which;
    } cases[] = {
        {kParticleTextureBlock, 7, 1, 2, {0.25f, 0.5f, 0.5f, 0.75f}, 0},
        {kParticleTextureSprite, 0, 0, 0, {0, 0, 0.5f, 0.25f}, 1},
        {kParticleTextureSprite, 3, 0, 0, {0, 0, 0.5f, 0.5f}, 1},  // past the list
        {kParticleTextureSpriteCell, 0, 3, 1, {0.375f, 0.0625f, 0.5f, 0.125f}, 1},
    };
    for (const auto& c : cases) {
        LiveParticle p = particle_at(0, 0, 0);
        p.texture = {c.kind, c.index, c.cu, c.cv};
        const auto v = build({p}, scales);
        ASSERT_EQ(v.size(), 6 * kParticleVertexFloats);
        // Corner 0 carries (u0, v1), corner 2 (the third vertex) carries (u1, v0).
        EXPECT_FLOAT_EQ(v[3], c.uv[0]) << c.kind << "/" << c.index;
        EXPECT_FLOAT_EQ(v[4], c.uv[3]) << c.kind << "/" << c.index;
        EXPECT_FLOAT_EQ(v[2 * kParticleVertexFloats + 3], c.uv[2]) << c.kind << "/" << c.index;
        EXPECT_FLOAT_EQ(v[2 * kParticleVertexFloats + 4], c.uv[1]) << c.kind << "/" << c.index;
        // The layer index is passed on unchanged, even where the scale list has no entry for it.
        EXPECT_EQ(v[5], float(c.index));
        EXPECT_EQ(v[10], c.which);
    }
}

TEST(ParticleBillboards, LightComesFromTheBlockTheParticleIsIn) {
    std::array<int32_t, 3> asked{};
    const BlockLightLookup light = [&asked](int32_t x, int32_t y, int32_t z) {
        asked = {x, y, z};
        return uint8_t(0xA3);  // sky 10, block 3
    };
    // The negative x tells floor from truncation: -0.5 belongs to block -1, while a plain cast
    // would give 0.
    LiveParticle p = particle_at(-0.5, 64.9, 2.1);
    p.color = {0.5f, 1, 1, 0.75f};
    auto v = build({p}, {}, light);
    EXPECT_EQ(asked, (std::array<int32_t, 3>{-1, 64, 2}));
    // Byte 0xA3 picks the lightmap cell with red 3/15 and green 10/15. Each channel is multiplied
    // by the particle's own, so red is 0.5 x 0.2 = 0.1, while alpha stays at 0.75.
    EXPECT_FLOAT_EQ(v[6], 0.5f * 3 / 15.0f);
    EXPECT_FLOAT_EQ(v[7], 10 / 15.0f);
    EXPECT_FLOAT_EQ(v[8], 0.25f);
    EXPECT_FLOAT_EQ(v[9], 0.75f);
    // Full brightness overrides the lookup, which still answers 0xA3: red and green return to the
    // particle's own 0.5 and 1.
    p.full_bright = true;
    v = build({p}, {}, light);
    EXPECT_FLOAT_EQ(v[6], 0.5f);
    EXPECT_FLOAT_EQ(v[7], 1.0f);
}

TEST(ParticleBillboards, NonFinitePositionsAreCleanedAndLookedUpInRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Infinities turn NaN in the interpolation and count as 0; huge values are held
    // far out but inside the cell range.
    std::deque<LiveParticle> particles{particle_at(nan, inf, -inf), particle_at(1e300, -1e300, 0)};
    std::vector<std::array<int32_t, 3>> asked;
    const BlockLightLookup light = [&asked](int32_t x, int32_t y, int32_t z) {
        asked.push_back({x, y, z});
        return uint8_t(0xF0);
    };
    const auto v = build(particles, {}, light);
    // Neither particle is dropped, so bad positions still produce a full quad each.
    ASSERT_EQ(v.size(), 2 * 6 * kParticleVertexFloats);
    // 1e300 is beyond the range of a float, so narrowing it without a clamp would give infinity
    // here.
    for (float f : v) EXPECT_TRUE(std::isfinite(f));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], (std::array<int32_t, 3>{0, 0, 0}));
    // Converting an out-of-range double to int32_t is undefined in C++, so the coordinates have to
    // be clamped before the cast.
    EXPECT_EQ(asked[1], (std::array<int32_t, 3>{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), 0}));
}

TEST(ParticleBillboards, SpritesSitTopLeftInTheirLayerAndAreCutAtThirtyTwo) {
    PngImage small{std::vector<uint8_t>(16 * 16 * 4, 200), 16, 16};
    PngImage large{std::vector<uint8_t>(40 * 36 * 4, 0), 40, 36};
    // Red holds the column, plus 100 from row 32 down. Texel (31, 31) reads 31 only if the image
    // was cut; shrinking 40 x 36 to fit would bring in other columns or rows.
    for (size_t y = 0; y < 36; ++y)
        for (size_t x = 0; x < 40; ++x) large.rgba[(y * 40 + x) * 4] = uint8_t(x + 100 * (y >= 32));
    PngImage short_bytes{std::vector<uint8_t>(8 * 4, 50), 8, 8};  // one row of the eight
    const std::vector<PngImage> sprites{small, large, short_bytes};
    const ParticleSpriteArray array = particle_sprite_array(sprites);
    ASSERT_EQ(array.layers, 3u);
    ASSERT_EQ(array.scales.size(), 3u);
    // The scale is the part of the 32 x 32 layer the sprite covers: 16 / 32 = 0.5, and 1 for the
    // larger image once cut.
    EXPECT_EQ(array.scales[0], (std::array<float, 2>{0.5f, 0.5f}));
    EXPECT_EQ(array.scales[1], (std::array<float, 2>{1.0f, 1.0f}));
    // Reads the red byte only. Layers follow one another, each 32 x 32 texels of four bytes.
    const auto texel = [&array](size_t layer, size_t x, size_t y) {
        return array.texels[layer * 32 * 32 * 4 + (y * 32 + x) * 4];
    };
    EXPECT_EQ(texel(0, 15, 15), 200);
    // The first column right of the 16-wide sprite must be blank.
    EXPECT_EQ(texel(0, 16, 0), 0);
    EXPECT_EQ(texel(1, 31, 31), 31) << "the top-left 32 x 32 texels, unscaled";
    EXPECT_EQ(texel(2, 0, 0), 50);
    EXPECT_EQ(texel(2, 0, 1), 0) << "rows the image's bytes do not hold stay empty";
    // An empty sprite list still gives one layer.
    EXPECT_EQ(particle_sprite_array({}).layers, 1u);
}

}  // namespace
