// Where the game's model triangles land on the window, worked out on the CPU: the
// front-most triangle over a pixel's centre under a view-projection matrix, and the
// colour a flat-coloured texture takes there through the triangle's vertex colour.
// The window tests find their probe pixels with it and know what those must show.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/math.h"
#include "menu/options.h"
#include "render/model_render.h"
#include "render/world_pass.h"
#include "world/lightmap.h"

struct SceneRaster {
    Mat4 view_proj{};
    int width = 1280, height = 720;

    // The game's view of a 1280 x 720 window from `eye` at the default field of view.
    static SceneRaster game_view(const std::array<double, 3>& eye, float yaw, float pitch) {
        SceneRaster raster;
        const std::array<float, 3> at{float(eye[0]), float(eye[1]), float(eye[2])};
        mat4_mul(raster.view_proj,
                 world_projection(float(GameOptions{}.fov), float(raster.width) / float(raster.height), 192, 0),
                 world_view(yaw, pitch, at));
        return raster;
    }

    // The index of the first vertex of the front-most triangle over the pixel's
    // centre (window pixels, y down); none where no triangle is.
    std::optional<size_t> triangle_at(const std::vector<EntityVertex>& vertices, int px, int py) const {
        return triangle_at(vertices, px, py, [](size_t) { return true; });
    }

    // The same among the triangles `counts` accepts (by the index of their first
    // vertex): a texture's transparent texels let what lies behind show.
    template <typename Counts>
    std::optional<size_t> triangle_at(const std::vector<EntityVertex>& vertices, int px, int py, Counts counts) const {
        const float x = (float(px) + 0.5f) / float(width) * 2 - 1, y = 1 - (float(py) + 0.5f) / float(height) * 2;
        std::optional<size_t> front;
        float nearest = 2;
        for (size_t t = 0; t + 2 < vertices.size(); t += 3) {
            std::array<std::array<float, 3>, 3> ndc{};
            bool behind = false;
            for (size_t k = 0; k < 3; ++k) {
                const Vec3& p = vertices[t + k].position;
                std::array<float, 4> clip{};
                for (size_t row = 0; row < 4; ++row)
                    clip[row] = view_proj[row] * p[0] + view_proj[4 + row] * p[1] + view_proj[8 + row] * p[2] +
                                view_proj[12 + row];
                if (!(clip[3] > 1e-6f)) behind = true;
                ndc[k] = {clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3]};
            }
            if (behind) continue;
            const auto edge = [](const std::array<float, 3>& a, const std::array<float, 3>& b, float qx, float qy) {
                return (b[0] - a[0]) * (qy - a[1]) - (b[1] - a[1]) * (qx - a[0]);
            };
            const float area = edge(ndc[0], ndc[1], ndc[2][0], ndc[2][1]);
            if (std::fabs(area) < 1e-12f) continue;
            const float w0 = edge(ndc[1], ndc[2], x, y) / area, w1 = edge(ndc[2], ndc[0], x, y) / area;
            const float w2 = 1 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0 || !counts(t)) continue;
            const float depth = w0 * ndc[0][2] + w1 * ndc[1][2] + w2 * ndc[2][2];
            if (depth < nearest) nearest = depth, front = t;
        }
        return front;
    }

    // The window pixel a point projects to; none behind the eye.
    std::optional<std::array<int, 2>> pixel_of(const Vec3& p) const {
        std::array<float, 4> clip{};
        for (size_t row = 0; row < 4; ++row)
            clip[row] = view_proj[row] * p[0] + view_proj[4 + row] * p[1] + view_proj[8 + row] * p[2] + view_proj[12 + row];
        if (!(clip[3] > 1e-6f)) return std::nullopt;
        return std::array<int, 2>{int(std::floor((clip[0] / clip[3] * 0.5f + 0.5f) * float(width))),
                                  int(std::floor((0.5f - clip[1] / clip[3] * 0.5f) * float(height)))};
    }
};

// A texture of one colour drawn through a vertex colour (R in the low byte).
inline std::array<int, 3> vertex_lit(std::array<int, 3> texel, uint32_t vertex_colour) {
    std::array<int, 3> out{};
    for (size_t i = 0; i < 3; ++i)
        out[i] = int(std::lround(texel[i] * double((vertex_colour >> (8 * i)) & 255) / 255.0));
    return out;
}

// The lightmap's colour of full sky light at noon, at the default brightness: what the
// scripted scenes' sky gives every block and entity.
inline Rgb full_sky_light() {
    LightmapInput input;
    input.sky_factor = 1;
    input.sky_light_color = {1, 1, 1};
    input.ambient_light_color = {0, 0, 0};
    input.brightness = float(GameOptions{}.brightness) / 100.0f;
    return lightmap_compute(input).cells[15 * 16];
}
