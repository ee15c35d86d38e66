// The sky: its star field from the fixed seed, and the disc above and the dark disc
// below the horizon as the driver draws them.
#include <gtest/gtest.h>

#include <cmath>

#include "render/world_pass.h"
#include "render/world_renderer.h"
#include "support/gl_test_context.h"

namespace {

TEST(SkyStars, TheFixedSeedGivesSevenHundredEightyStars) {
    const std::vector<float> mesh = sky_star_field_mesh();
    // Four corners per star here; the triangles drawn (six per star) make 4,680.
    ASSERT_EQ(mesh.size(), 780u * 4 * 9);
    // The first star: centre = mean of its four corners; corner offset = size x sqrt 2.
    float centre[3] = {};
    for (int v = 0; v < 4; ++v)
        for (int c = 0; c < 3; ++c) centre[c] += mesh[size_t(v) * 9 + size_t(c)] / 4;
    // The generator's first point, before it is pushed out to radius 100.
    const float drawn[3] = {-0.3337690f, 0.4383177f, 0.2989910f};
    const float length = std::sqrt(drawn[0] * drawn[0] + drawn[1] * drawn[1] + drawn[2] * drawn[2]);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], drawn[c] / length * 100, 1e-3f) << c;
    const float dx = mesh[0] - centre[0], dy = mesh[1] - centre[1], dz = mesh[2] - centre[2];
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 0.15018426f * std::sqrt(2.0f), 1e-4f);
    for (size_t v = 0; v < mesh.size(); v += 9) {
        EXPECT_EQ(mesh[v + 3], 0.0f);
        EXPECT_EQ(mesh[v + 8], 1.0f);
    }
}

TEST(SkyPass, DiscAboveFadesIntoTheFogAndTheDarkDiscHidesTheLowerSky) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, 128, 128);
    const GlFunctions& gl = context.gl;
    WorldRendererData data;
    data.block_layers.assign(kBlockLayerBytes, 255);
    std::vector<std::string> told;
    auto made = world_renderer_new(gl, data, [&told](std::string_view line) { told.emplace_back(line); });
    ASSERT_TRUE(made.ok()) << made.error().message;
    WorldRenderer& r = *made;
    world_renderer_install_sky(r, {});
    EXPECT_FALSE(r.sky.has_value()) << "fewer than nine images: no sky";
    // Nine blank images: the sun and moon are fully transparent and discarded.
    std::vector<SkyImage> images(9, SkyImage{32, 32, std::vector<uint8_t>(32 * 32 * 4, 0)});
    world_renderer_install_sky(r, images);
    ASSERT_TRUE(r.sky.has_value());
    EXPECT_EQ(r.sky->star_vertex_count, 780u * 6);
    EXPECT_TRUE(told.empty());

    // Straight up at noon: the disc centre lies 16 away, fog end is the render distance.
    world_render_frame(r, {0.5, 100.5, 0.5, 0, -90, 70}, 128, 128);
    const Rgb& sky = r.environment.sky_color;
    const float fog = 16.0f / 192.0f;
    const GlPixel up = gl_read_pixel(gl, 64, 64);
    const int have[3] = {up.r, up.g, up.b};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(have[c], std::lround((sky[c] + (r.fog_colour[c] - sky[c]) * fog) * 255), 2) << up << " channel " << c;

    // Below the horizon height, looking down: black.
    world_render_frame(r, {0.5, 40.5, 0.5, 0, 90, 70}, 128, 128);
    EXPECT_EQ(gl_read_pixel(gl, 64, 64), (GlPixel{0, 0, 0}));
    // Above it, looking down: the clear colour.
    world_render_frame(r, {0.5, 100.5, 0.5, 0, 90, 70}, 128, 128);
    const GlPixel down = gl_read_pixel(gl, 64, 64);
    EXPECT_NEAR(down.r, std::lround(r.fog_colour[0] * 255), 1) << down;
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

}  // namespace
