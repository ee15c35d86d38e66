// A world renderer drawing into a GL test window of side `size`, what it tells kept
// for the test, and probes of its pixels against colours worked out on the CPU.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "render/world_gl.h"
#include "render/world_renderer.h"
#include "support/gl_test_context.h"

struct ProbeColour {
    float r, g, b;
};

// The pixel within 2/255 of the colour on every channel.
inline void expect_pixel(const GlFunctions& gl, int x, int y, ProbeColour want, const char* what) {
    const GlPixel p = gl_read_pixel(gl, x, y);
    EXPECT_NEAR(p.r, std::lround(std::clamp(want.r, 0.0f, 1.0f) * 255), 2) << what << " " << p;
    EXPECT_NEAR(p.g, std::lround(std::clamp(want.g, 0.0f, 1.0f) * 255), 2) << what << " " << p;
    EXPECT_NEAR(p.b, std::lround(std::clamp(want.b, 0.0f, 1.0f) * 255), 2) << what << " " << p;
}

struct WorldScene {
    WorldRenderer renderer;
    std::shared_ptr<std::vector<std::string>> told = std::make_shared<std::vector<std::string>>();
};

// Plain white block layers and a fog too far away to show.
inline Result<WorldScene> world_scene_new(const GlFunctions& gl, uint32_t size) {
    WorldRendererData data;
    data.block_layers.assign(kBlockLayerBytes, 255);
    WorldScene out;
    auto told = out.told;
    out.renderer = TRY(world_renderer_new(gl, data, [told](std::string_view line) { told->emplace_back(line); }));
    out.renderer.viewport = {size, size};
    out.renderer.fog = {1e9f, 2e9f, 1e9f, 2e9f};
    return out;
}

// The window cleared to the colour, with the depth test and culling of the world pass.
inline void clear_world_scene(const GlFunctions& gl, uint32_t size, ProbeColour colour) {
    gl.glViewport(0, 0, GLsizei(size), GLsizei(size));
    gl.glClearColor(colour.r, colour.g, colour.b, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthFunc(world_gl::LESS);
    gl.glDepthMask(GL_TRUE);
    gl.glEnable(GL_CULL_FACE);
    gl.glDisable(GL_BLEND);
}

// The window pixel (from the bottom-left) that a point lands on, in a square window.
inline std::array<int, 2> scene_pixel_of(const Mat4& view_proj, const std::array<float, 3>& point, int size) {
    float clip[4];
    for (size_t i = 0; i < 4; ++i)
        clip[i] = view_proj[i] * point[0] + view_proj[4 + i] * point[1] + view_proj[8 + i] * point[2] + view_proj[12 + i];
    return {int((clip[0] / clip[3] * 0.5f + 0.5f) * float(size)), int((clip[1] / clip[3] * 0.5f + 0.5f) * float(size))};
}
