// What lies over the world, as the driver draws it: cracks multiplied into the scene,
// the outline darkening its edge, coloured triangles added, world text in front of
// and behind a wall, motion blur and the screen filter. Every probe is compared with
// the colour worked out on the CPU from the same formula, within 2/255.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "render/gl_program.h"
#include "render/world_gl.h"
#include "render/world_lines.h"
#include "render/world_renderer.h"
#include "support/gl_test_context.h"
#include "render/world_scene_gl.h"

namespace {
namespace overlay_gl_test {

constexpr uint32_t kSize = 256;
using Expected = ProbeColour;
constexpr Mat4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(OverlayGl, StageFiveCrackDoublesTheProductOfCrackAndScene) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kSize, kSize);
    const GlFunctions& gl = context.gl;
    auto scene = world_scene_new(gl, kSize);
    ASSERT_TRUE(scene.ok()) << scene.error().message;
    WorldRenderer& r = scene->renderer;
    // Each stage one flat colour, so any texel of the face shows it.
    std::vector<std::vector<uint8_t>> stages;
    for (uint8_t s = 0; s < 10; ++s) {
        std::vector<uint8_t> px(kCrackLayerBytes);
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = uint8_t(20 * s);
            px[i + 1] = 150;
            px[i + 2] = 200;
            px[i + 3] = 255;
        }
        stages.push_back(std::move(px));
    }
    std::vector<std::span<const uint8_t>> views(stages.begin(), stages.end());
    world_renderer_install_cracks(r, std::span(views).first(9));
    EXPECT_FALSE(r.crack.has_value()) << "nine stages: no cracks";
    world_renderer_install_cracks(r, views);
    ASSERT_TRUE(r.crack.has_value());

    const Expected scene_colour{0.4f, 0.5f, 0.6f};
    clear_world_scene(gl, kSize, scene_colour);
    // The unit block at the camera block: its −Z face fills the upper right quarter.
    r.crack_entries = {CrackEntry{0, 0, 0, 5, {}}};
    world_render_lines(r, kIdentity, {0, 0, 0});
    EXPECT_TRUE(r.crack->vertices.empty()) << "the list is emptied after drawing";
    expect_pixel(gl, 192, 192,
                 {2 * 100 / 255.0f * scene_colour.r, 2 * 150 / 255.0f * scene_colour.g,
                  2 * 200 / 255.0f * scene_colour.b},
                 "crack");
    expect_pixel(gl, 64, 64, scene_colour, "outside the block");
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

TEST(OverlayGl, OutlineDarkensItsEdgeWithBlackAtAlphaPointFour) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kSize, kSize);
    const GlFunctions& gl = context.gl;
    auto scene = world_scene_new(gl, kSize);
    ASSERT_TRUE(scene.ok()) << scene.error().message;
    WorldRenderer& r = scene->renderer;
    const Expected scene_colour{0.8f, 0.6f, 0.4f};
    clear_world_scene(gl, kSize, scene_colour);
    world_render_lines(r, kIdentity, {0, 0, 0});
    expect_pixel(gl, 192, 128, scene_colour, "no outlined block: no line");

    // Block (1, 0, 0) seen from camera block (1, 0, 0): the square (0, 0)-(1, 1) of
    // the screen, its lower edge along pixel row 128.
    r.outline = std::array<int32_t, 3>{1, 0, 0};
    world_render_lines(r, kIdentity, {1, 0, 0});
    const Expected darkened{scene_colour.r * 0.6f, scene_colour.g * 0.6f, scene_colour.b * 0.6f};
    expect_pixel(gl, 192, 128, darkened, "lower edge");
    expect_pixel(gl, 128, 192, darkened, "left edge");
    expect_pixel(gl, 192, 192, scene_colour, "inside the face");
    expect_pixel(gl, 192, 122, scene_colour, "beyond the 2.5 pixels");
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

TEST(OverlayGl, ColouredTrianglesAddAndAnEmptyListBuildsNothing) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kSize, kSize);
    const GlFunctions& gl = context.gl;
    auto scene = world_scene_new(gl, kSize);
    ASSERT_TRUE(scene.ok()) << scene.error().message;
    WorldRenderer& r = scene->renderer;
    const Expected scene_colour{0.2f, 0.2f, 0.2f};
    clear_world_scene(gl, kSize, scene_colour);
    world_render_lines(r, kIdentity, {0, 0, 0});
    EXPECT_FALSE(r.triangle_program.has_value());
    // One triangle over the whole screen, counter-clockwise or not (culling is off).
    const float c[4] = {0.5f, 0.25f, 0.0f, 0.5f};
    for (const auto& p : {std::array<float, 2>{-1, -1}, {-1, 3}, {3, -1}})
        r.triangle_vertices.insert(r.triangle_vertices.end(), {p[0], p[1], 0.5f, c[0], c[1], c[2], c[3]});
    world_render_lines(r, kIdentity, {0, 0, 0});
    EXPECT_TRUE(r.triangle_program.has_value());
    EXPECT_EQ(r.triangle_vertices.size(), 21u) << "the producers clear the list, not the pass";
    expect_pixel(gl, 100, 100, {0.2f + 0.5f * 0.5f, 0.2f + 0.25f * 0.5f, 0.2f}, "added");
    EXPECT_TRUE(scene->told->empty());
}

// A wall at depth 0.5 over the whole screen, written with depth.
void draw_wall(const GlFunctions& gl, GLuint program, GLuint vao) {
    gl.glUseProgram(program);
    gl.glBindVertexArray(vao);
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    gl.glBindVertexArray(0);
}

TEST(OverlayGl, SeeThroughTextShowsBehindAWallAndPlainTextOnlyInFront) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kSize, kSize);
    const GlFunctions& gl = context.gl;
    auto scene = world_scene_new(gl, kSize);
    ASSERT_TRUE(scene.ok()) << scene.error().message;
    WorldRenderer& r = scene->renderer;
    world_renderer_install_text(r, {}, {});
    EXPECT_FALSE(r.text3d.has_value()) << "a font without glyphs: no world text";
    // One white page; 'A' is a 4 x 4 block of it.
    const std::vector<uint8_t> white(8 * 8 * 4, 255);
    const FontPage page{8, 8, white};
    BitmapGlyphMap glyphs;
    BitmapGlyph a;
    a.width = a.height = 4;
    a.advance = 5;
    glyphs[uint32_t('A')] = a;
    world_renderer_install_text(r, glyphs, std::span(&page, 1));
    ASSERT_TRUE(r.text3d.has_value());
    EXPECT_TRUE(scene->told->empty());

    auto wall = gl_link_program(gl, kGlTestFullScreenVertex, R"(#version 430 core
out vec4 c;
void main() { c = vec4(0.0, 0.0, 1.0, 1.0); })");
    ASSERT_TRUE(wall.ok()) << wall.error().message;
    GLuint vao = 0;
    gl.glGenVertexArrays(1, &vao);

    // Text space to the screen: 0.1 a unit, y down; two runs side by side.
    const auto run = [](float x_ndc, float z, bool see_through, Rgba colour) {
        WorldTextRun t;
        t.text = "A";
        t.transform = {0.1f, 0, 0, 0, 0, -0.1f, 0, 0, 0, 0, 1, 0, x_ndc, 0.5f, z, 1};
        t.colour = colour;
        t.see_through = see_through;
        return t;
    };
    const Rgba red{1, 0, 0, 1}, green{0, 1, 0, 1};
    // Glyph quads cover x 0..4, y 0..4 in text space: NDC x+0..x+0.4, y 0.1..0.5.
    const int left_x = int((-0.8f + 0.2f + 1) * 128), right_x = int((0.2f + 0.2f + 1) * 128), y = int((0.3f + 1) * 128);
    for (float z : {0.8f, -0.8f}) {  // behind the wall (depth 0.9), then in front (0.1)
        clear_world_scene(gl, kSize, {0, 0, 0});
        draw_wall(gl, *wall, vao);
        r.text_runs = {run(-0.8f, z, true, red), run(0.2f, z, false, green)};
        world_render_lines(r, kIdentity, {0, 0, 0});
        const bool behind = z > 0;
        expect_pixel(gl, left_x, y, {1, 0, 0}, "see-through text");
        expect_pixel(gl, right_x, y, behind ? Expected{0, 0, 1} : Expected{0, 1, 0}, "plain text");
    }
    EXPECT_EQ(r.text_runs.size(), 2u) << "drawing leaves the runs";
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

TEST(OverlayGl, MotionBlurTakesTheFirstFrameThenBlendsAtTheClampedStrength) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kSize, kSize);
    const GlFunctions& gl = context.gl;
    MotionBlur blur;
    motion_blur_apply(gl, blur, kSize, kSize, false, 0.5f);
    EXPECT_EQ(blur.state, MotionBlur::State::Unbuilt) << "off never builds";

    clear_world_scene(gl, kSize, {1, 0, 0});
    motion_blur_apply(gl, blur, kSize, kSize, true, 0.5f);
    expect_pixel(gl, 100, 100, {1, 0, 0}, "the first frame only takes the copy");
    EXPECT_EQ(blur.copy_width, int32_t(kSize / 2));

    clear_world_scene(gl, kSize, {0, 0, 1});
    motion_blur_apply(gl, blur, kSize, kSize, true, 1.0f);  // clamped to 0.95
    expect_pixel(gl, 100, 100, {0.95f, 0, 0.05f}, "blended");

    // Off drops the kept image: the next frame on blends nothing.
    motion_blur_apply(gl, blur, kSize, kSize, false, 1.0f);
    EXPECT_EQ(blur.state, MotionBlur::State::Empty);
    clear_world_scene(gl, kSize, {0, 1, 0});
    motion_blur_apply(gl, blur, kSize, kSize, true, -3.0f);
    expect_pixel(gl, 100, 100, {0, 1, 0}, "after a frame off");
    clear_world_scene(gl, kSize, {0, 0, 1});
    motion_blur_apply(gl, blur, kSize, kSize, true, -3.0f);  // clamped to 0
    expect_pixel(gl, 100, 100, {0, 0, 1}, "a negative strength blends nothing");

    // Sizes of 0 count as 1, and a changed size only takes the copy.
    motion_blur_apply(gl, blur, 0, 0, true, 0.5f);
    EXPECT_EQ(blur.copy_width, 1);
    EXPECT_EQ(blur.copy_height, 1);
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

float smoothstep(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

TEST(OverlayGl, ScreenFilterDarkensTheCornersAndSkipsAtItsThresholds) {
    ZARN_GL_TEST_CONTEXT_SIZED(context, kSize, kSize);
    const GlFunctions& gl = context.gl;
    ScreenFilter filter;
    std::vector<std::string> told;
    const auto log = [&told](std::string_view line) { told.emplace_back(line); };
    const Expected scene_colour{0.8f, 0.7f, 0.6f};

    ScreenEffects at_thresholds;
    at_thresholds.vignette = 0.001f;
    at_thresholds.aberration = 0.05f;
    at_thresholds.desaturate = 0.001f;
    at_thresholds.flash = 0.001f;
    clear_world_scene(gl, kSize, scene_colour);
    post_process_apply(gl, filter, kSize, kSize, at_thresholds, log);
    EXPECT_FALSE(filter.ready) << "nothing at all, not even the build";
    ScreenEffects aberration_only;
    aberration_only.aberration = 0.06f;
    post_process_apply(gl, filter, kSize, kSize, aberration_only, log);
    EXPECT_TRUE(filter.ready);
    expect_pixel(gl, 128, 128, scene_colour, "a flat scene shows no colour separation");

    ScreenEffects vignette;
    vignette.vignette = 1;
    vignette.vignette_color = {0.5f, 0, 0};
    clear_world_scene(gl, kSize, scene_colour);
    post_process_apply(gl, filter, kSize, kSize, vignette, log);
    // The corner pixel's centre, as the fragment stage sees it.
    const float c = 0.5f / kSize - 0.5f, edge = 2 * c * c, v = smoothstep(0.12f, 0.85f, edge);
    const auto vignetted = [&](float colour, float tint) { return colour + (colour * 0.25f + tint * 0.35f - colour) * v; };
    expect_pixel(gl, 0, 0,
                 {vignetted(scene_colour.r, 0.5f), vignetted(scene_colour.g, 0), vignetted(scene_colour.b, 0)},
                 "corner");
    expect_pixel(gl, 128, 128, scene_colour, "the centre stays");
    EXPECT_TRUE(told.empty());

    // The aberration scales with the window height.
    ScreenEffects ten;
    ten.aberration = 10;
    EXPECT_FLOAT_EQ(screen_filter_uniforms(ten, 540).aberration, 5);
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);
}

}  // namespace overlay_gl_test
}  // namespace
