// Clouds, rain, snow and particles as the driver draws them through the lines pass,
// seen by orthographic views whose colours are worked out on the CPU (within 2/255).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "render/cloud_layer.h"
#include "render/world_gl.h"
#include "render/world_lines.h"
#include "render/world_renderer.h"
#include "support/gl_test_context.h"
#include "render/world_scene_gl.h"

namespace {

constexpr uint32_t kSize = 256;
using Colour = ProbeColour;

Colour over(Colour top, float alpha, Colour under) {
    return {top.r * alpha + under.r * (1 - alpha), top.g * alpha + under.g * (1 - alpha),
            top.b * alpha + under.b * (1 - alpha)};
}

// Screen x from the first of two camera-block axes, screen y from the second, each
// `half` blocks from the centre to the edge; depth 0 everywhere.
Mat4 flat_view(int first, int second, float half) {
    Mat4 m{};
    m[first * 4 + 0] = 1 / half;
    m[second * 4 + 1] = 1 / half;
    m[15] = 1;
    return m;
}

// The block-relative point at the centre of a pixel of that view.
float pixel_to_blocks(int pixel, float half) { return ((float(pixel) + 0.5f) / float(kSize / 2) - 1) * half; }

// The distance the cloud program sees at a point of an underside: the corners'
// distances from the mesh origin, interpolated over the face's two triangles
// (corners (x1, z0), (x1, z1), (x0, z1) and (x1, z0), (x0, z1), (x0, z0)).
float underside_distance(float x, float z) {
    const float x0 = 12 * std::floor(x / 12), z0 = 12 * std::floor(z / 12);
    const float u = (x - x0) / 12, w = (z - z0) / 12;
    const auto d = [](float cx, float cz) { return std::sqrt(cx * cx + cz * cz); };
    const float d0 = d(x0 + 12, z0), d1 = d(x0 + 12, z0 + 12), d2 = d(x0, z0 + 12), d3 = d(x0, z0);
    if (u + w >= 1) return d0 * (1 - w) + d1 * (u + w - 1) + d2 * (1 - u);
    return d0 * u + d2 * w + d3 * (1 - u - w);
}

PngImage flat_image(uint32_t side, std::array<uint8_t, 4> rgba) {
    PngImage out{{}, side, side};
    for (uint32_t i = 0; i < side * side; ++i) out.rgba.insert(out.rgba.end(), rgba.begin(), rgba.end());
    return out;
}

TEST(EffectsGl, CloudUndersideIsPointSevenOfTheColourFadedTowardsTheRim) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kSize, kSize);
    const GlFunctions& gl = context.gl;
    auto scene = world_scene_new(gl, kSize);
    ASSERT_TRUE(scene.ok()) << scene.error().message;
    WorldRenderer& r = scene->renderer;
    const std::vector<SkyImage> celestial(9, SkyImage{1, 1, {255, 255, 255, 255}});
    const SkyImage clouds{1, 1, {255, 255, 255, 255}};
    world_renderer_install_sky(r, celestial, &clouds);
    ASSERT_TRUE(r.sky && r.sky->cloud_mask);
    r.environment.cloud_color = {1.0f, 0.5f, 0.25f, 0.8f};
    r.environment.cloud_height = 192.33f;
    r.environment.has_skylight = true;
    // Camera at x 6, z 8: cloud space (6, 11.96), cell (0, 0), below the layer.
    r.camera_position = {6, 100, 8};
    const std::array<int64_t, 3> block{6, 100, 8};
    const Colour sky{0.2f, 0.3f, 0.4f};
    const float half = 64;
    clear_world_scene(gl, kSize, sky);
    world_render_lines(r, flat_view(0, 2, half), block);
    ASSERT_TRUE(r.sky->cloud_mesh_key.has_value());
    EXPECT_EQ(*r.sky->cloud_mesh_key, (CloudMeshKey{0, 0, 1}));
    // Seen from below, every cell is cloud: each pixel shows the underside, whose
    // alpha falls with the distance from the corner of the camera's cell.
    const CloudPlacement place = cloud_placement(1, 1, r.camera_position, block, 192.33f, 0);
    for (const auto& [px, py] : {std::pair{128, 128}, {200, 60}, {30, 220}, {250, 128}}) {
        const float x = pixel_to_blocks(px, half) - place.translation[0];
        const float z = pixel_to_blocks(py, half) - place.translation[2];
        const float alpha = 0.8f * (1 - std::clamp(underside_distance(x, z) / 128.0f, 0.0f, 1.0f));
        expect_pixel(gl, px, py, over({0.7f, 0.35f, 0.175f}, alpha, sky), "underside");
    }
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);

    // Nearly clear cloud colours, switched-off clouds and a camera in water draw none.
    for (int hidden = 0; hidden < 3; ++hidden) {
        r.environment.cloud_color[3] = hidden == 0 ? 0.04f : 0.8f;
        r.clouds_enabled = hidden != 1;
        r.submerged = hidden == 2;
        clear_world_scene(gl, kSize, sky);
        world_render_lines(r, flat_view(0, 2, half), block);
        expect_pixel(gl, 128, 128, sky, "no clouds");
    }
}

TEST(EffectsGl, DriftAcrossACellRebuildsTheMesh) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kSize, kSize);
    const GlFunctions& gl = context.gl;
    auto scene = world_scene_new(gl, kSize);
    ASSERT_TRUE(scene.ok()) << scene.error().message;
    WorldRenderer& r = scene->renderer;
    const std::vector<SkyImage> celestial(9, SkyImage{1, 1, {255, 255, 255, 255}});
    const SkyImage clouds{2, 2, {255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255}};
    world_renderer_install_sky(r, celestial, &clouds);
    ASSERT_TRUE(r.sky && r.sky->cloud_mask);
    r.environment.cloud_color = {1, 1, 1, 1};
    r.camera_position = {11.9, 100, 6};
    clear_world_scene(gl, kSize, {0, 0, 0});
    r.animation_ticks = 3;
    world_render_lines(r, flat_view(0, 2, 64), {11, 100, 6});
    ASSERT_TRUE(r.sky->cloud_mesh_key.has_value());
    EXPECT_EQ(r.sky->cloud_mesh_key->x, 0);
    r.animation_ticks = 4;
    world_render_lines(r, flat_view(0, 2, 64), {11, 100, 6});
    EXPECT_EQ(r.sky->cloud_mesh_key->x, 1) << "the drift alone moved the camera into the next cell";
    EXPECT_GT(r.sky->cloud_vertex_count, 0u);
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

TEST(EffectsGl, RainAndSnowColumnsShowTheirTexturesLitAndFaded) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kSize, kSize);
    const GlFunctions& gl = context.gl;
    auto scene = world_scene_new(gl, kSize);
    ASSERT_TRUE(scene.ok()) << scene.error().message;
    WorldRenderer& r = scene->renderer;
    world_renderer_install_weather(r, flat_image(4, {200, 100, 255, 255}), flat_image(4, {255, 255, 255, 255}));
    ASSERT_TRUE(r.weather.has_value()) << (scene->told->empty() ? "" : scene->told->front());

    // Rain over column (0, 3), snow over (4, 3); the camera at (0.5, 5.5, 0.5).
    WeatherQueries q;
    uint8_t rain_kind = kWeatherRain;
    q.height = [](int32_t, int32_t) { return std::optional<int32_t>(0); };
    q.precipitation = [&rain_kind](int32_t x, int32_t, int32_t z) {
        if (z != 3) return kWeatherNone;
        return x == 0 ? rain_kind : x == 4 ? kWeatherSnow : kWeatherNone;
    };
    q.light = [](int32_t, int32_t, int32_t) { return uint8_t(0xF0); };
    for (size_t i = 0; i < q.lightmap.cells.size(); ++i)
        q.lightmap.cells[i] = {float(i % 16) / 15.0f, float(i / 16) / 15.0f, 0.5f};
    WeatherFrame frame;
    frame.camera = {0.5, 5.5, 0.5};
    frame.origin = {0, 5, 0};
    frame.rain_level = 1;
    r.rain_vertex_count = weather_build_quads(q, frame, r.weather_vertices);
    ASSERT_EQ(r.rain_vertex_count, 6u);

    // Looking along z: screen x is block x, screen y block y, 16 blocks to the edge.
    const Colour ground{0.1f, 0.2f, 0.3f};
    clear_world_scene(gl, kSize, ground);
    world_render_lines(r, flat_view(0, 1, 16), {0, 5, 0});
    // Rain: light cell (15, 0) is (0, 1, 0.5); alpha 1 - 0.5 x 9 / 100 at 3 blocks.
    const Colour rain{200 / 255.0f * 0, 100 / 255.0f * 1, 1 * 0.5f};
    expect_pixel(gl, 132, 128, over(rain, 1 - 0.5f * 0.09f, ground), "rain");
    // Snow: light cell ((15 * 3 + 15) >> 2, 15 >> 2) = (15, 3) is (0.2, 1, 0.5); alpha
    // 0.8 - 0.3 x 25 / 100 at 5 blocks.
    const Colour snow{3 / 15.0f, 1, 0.5f};
    expect_pixel(gl, 163, 128, over(snow, 0.8f - 0.3f * 0.25f, ground), "snow");
    expect_pixel(gl, 150, 128, ground, "between the columns");
    expect_pixel(gl, 132, 220, ground, "above ten blocks over the camera");

    // Only snow: the cold column now shows the snow texture, in one draw.
    rain_kind = kWeatherSnow;
    r.rain_vertex_count = weather_build_quads(q, frame, r.weather_vertices);
    EXPECT_EQ(r.rain_vertex_count, 0u);
    clear_world_scene(gl, kSize, ground);
    world_render_lines(r, flat_view(0, 1, 16), {0, 5, 0});
    // Snow at 3 blocks: alpha 0.8 - 0.3 x 9 / 100.
    expect_pixel(gl, 132, 128, over(snow, 0.8f - 0.3f * 0.09f, ground), "snow where the rain was");
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

TEST(EffectsGl, RedSpriteParticleSitsAtItsPointUnderFog) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kSize, kSize);
    const GlFunctions& gl = context.gl;
    auto scene = world_scene_new(gl, kSize);
    ASSERT_TRUE(scene.ok()) << scene.error().message;
    WorldRenderer& r = scene->renderer;
    const std::vector<PngImage> sprites{flat_image(16, {255, 0, 0, 255})};
    world_renderer_install_particles(r, sprites);
    ASSERT_TRUE(r.particles.has_value()) << (scene->told->empty() ? "" : scene->told->front());
    ASSERT_EQ(r.particles->sprite_scales.size(), 1u);

    // A particle ten blocks ahead, half size 2: its four corners all lie sqrt(108)
    // from the camera, so the fog over the whole square is sqrt(108) / 20.
    LiveParticle p;
    p.pos = p.prev_pos = {3, 64, 10};
    p.size = 2;
    p.lifetime = 100;
    p.full_bright = true;
    p.texture = {kParticleTextureSprite, 0, 0, 0};
    particles_build_billboards({p}, {0, {3, 64, 0}, 0, 0}, r.particles->sprite_scales, {}, r.lightmap_colours,
                               r.particle_vertices);
    r.fog = {0, 20, 1e9f, 2e9f};
    r.fog_colour = {0.2f, 0.4f, 0.6f};
    const Colour backdrop{0, 0, 0};
    clear_world_scene(gl, kSize, backdrop);
    world_render_lines(r, flat_view(0, 1, 16), {3, 64, 0});
    const float fog = std::sqrt(108.0f) / 20;
    const Colour fogged{1 * (1 - fog) + 0.2f * fog, 0.4f * fog, 0.6f * fog};
    expect_pixel(gl, 128, 128, fogged, "particle centre");
    expect_pixel(gl, 141, 115, fogged, "near a corner");
    expect_pixel(gl, 150, 128, backdrop, "beside the particle");
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

}  // namespace
