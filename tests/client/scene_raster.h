// Where the game's model triangles land on the window, worked out on the CPU: the
// front-most triangle over a pixel's centre under a view-projection matrix, and the
// colour a flat-coloured texture takes there through the triangle's vertex colour.
// The window tests find their probe pixels with it and know what those must show.
#pragma once

#include <algorithm>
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

    // The triangles of a vertex list as the view puts them on the window, worked out
    // once for the many pixels a test probes: each triangle's corners after the
    // perspective divide, and the window's tiles each one may cover (none for a single
    // probe, which looks at every triangle).
    struct Projected {
        struct Triangle {
            size_t first = 0;
            std::array<std::array<float, 3>, 3> ndc{};
            float area = 0;
        };
        static constexpr int kTile = 16;
        std::vector<Triangle> triangles;
        int columns = 0, rows = 0;
        // Per tile, the positions in `triangles` that may cover one of its pixels, in order.
        std::vector<std::vector<size_t>> tiles;
    };

    Projected project(const std::vector<EntityVertex>& vertices, bool tiled = true) const {
        Projected out;
        if (tiled) {
            out.columns = (width + Projected::kTile - 1) / Projected::kTile;
            out.rows = (height + Projected::kTile - 1) / Projected::kTile;
            out.tiles.resize(size_t(out.columns) * size_t(out.rows));
        }
        for (size_t t = 0; t + 2 < vertices.size(); t += 3) {
            Projected::Triangle tri;
            tri.first = t;
            bool behind = false;
            for (size_t k = 0; k < 3; ++k) {
                const Vec3& p = vertices[t + k].position;
                std::array<float, 4> clip{};
                for (size_t row = 0; row < 4; ++row)
                    clip[row] = view_proj[row] * p[0] + view_proj[4 + row] * p[1] + view_proj[8 + row] * p[2] +
                                view_proj[12 + row];
                if (!(clip[3] > 1e-6f)) behind = true;
                tri.ndc[k] = {clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3]};
            }
            if (behind) continue;
            tri.area = edge(tri.ndc[0], tri.ndc[1], tri.ndc[2][0], tri.ndc[2][1]);
            if (std::fabs(tri.area) < 1e-12f) continue;
            const size_t index = out.triangles.size();
            out.triangles.push_back(tri);
            if (!tiled) continue;
            // The pixels whose centres the corners span, a pixel wider on each side so
            // that rounding at an edge keeps the triangle in every tile it may touch.
            float x0 = tri.ndc[0][0], x1 = x0, y0 = tri.ndc[0][1], y1 = y0;
            for (size_t k = 1; k < 3; ++k) {
                x0 = std::min(x0, tri.ndc[k][0]), x1 = std::max(x1, tri.ndc[k][0]);
                y0 = std::min(y0, tri.ndc[k][1]), y1 = std::max(y1, tri.ndc[k][1]);
            }
            const auto column_of = [&](float x) {
                return std::clamp((double(x) + 1) * 0.5 * width - 0.5, -2.0, double(width) + 1);
            };
            const auto row_of = [&](float y) {
                return std::clamp((1 - double(y)) * 0.5 * height - 0.5, -2.0, double(height) + 1);
            };
            const int px0 = std::max(int(std::floor(column_of(x0))) - 1, 0);
            const int px1 = std::min(int(std::ceil(column_of(x1))) + 1, width - 1);
            const int py0 = std::max(int(std::floor(row_of(y1))) - 1, 0);
            const int py1 = std::min(int(std::ceil(row_of(y0))) + 1, height - 1);
            for (int ty = py0 / Projected::kTile; ty <= py1 / Projected::kTile && py0 <= py1; ++ty)
                for (int tx = px0 / Projected::kTile; tx <= px1 / Projected::kTile && px0 <= px1; ++tx)
                    out.tiles[size_t(ty) * size_t(out.columns) + size_t(tx)].push_back(index);
        }
        return out;
    }

    // The index of the first vertex of the front-most triangle over the pixel's
    // centre (window pixels, y down); none where no triangle is.
    std::optional<size_t> triangle_at(const std::vector<EntityVertex>& vertices, int px, int py) const {
        return triangle_at(project(vertices, false), px, py);
    }
    std::optional<size_t> triangle_at(const Projected& projected, int px, int py) const {
        return triangle_at(projected, px, py, [](size_t) { return true; });
    }

    // The same among the triangles `counts` accepts (by the index of their first
    // vertex): a texture's transparent texels let what lies behind show.
    template <typename Counts>
    std::optional<size_t> triangle_at(const std::vector<EntityVertex>& vertices, int px, int py, Counts counts) const {
        return triangle_at(project(vertices, false), px, py, counts);
    }
    template <typename Counts>
    std::optional<size_t> triangle_at(const Projected& projected, int px, int py, Counts counts) const {
        const float x = (float(px) + 0.5f) / float(width) * 2 - 1, y = 1 - (float(py) + 0.5f) / float(height) * 2;
        std::optional<size_t> front;
        float nearest = 2;
        const auto consider = [&](const Projected::Triangle& tri) {
            const float w0 = edge(tri.ndc[1], tri.ndc[2], x, y) / tri.area, w1 = edge(tri.ndc[2], tri.ndc[0], x, y) / tri.area;
            const float w2 = 1 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0 || !counts(tri.first)) return;
            const float depth = w0 * tri.ndc[0][2] + w1 * tri.ndc[1][2] + w2 * tri.ndc[2][2];
            if (depth < nearest) nearest = depth, front = tri.first;
        };
        if (px >= 0 && px < width && py >= 0 && py < height && !projected.tiles.empty()) {
            const size_t tile = size_t(py / Projected::kTile) * size_t(projected.columns) + size_t(px / Projected::kTile);
            for (size_t index : projected.tiles[tile]) consider(projected.triangles[index]);
        } else {
            for (const auto& tri : projected.triangles) consider(tri);
        }
        return front;
    }

    static float edge(const std::array<float, 3>& a, const std::array<float, 3>& b, float qx, float qy) {
        return (b[0] - a[0]) * (qy - a[1]) - (b[1] - a[1]) * (qx - a[0]);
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
