/*
 * Turns one painting into lit, textured triangles appended to the caller's vertex list.
 * paintings_render resolves both textures, builds a transform from position and facing, and shades
 * the six face directions once. It then walks the painting block by block, looks up the light
 * there and hands quads in local space to painting_face, which moves them through the matrix.
 * Locally the picture faces -z and the painting is centred on the origin.
 */
#include "render/painting_mesh.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "render/mat4_ops.h"
#include "world/float_cast.h"

namespace {

// Two unit directions that mirror each other in x and z, so opposite horizontal normals get the
// same shade.
constexpr Vec3 kPaintingLight0{0.16169041f, 0.8084521f, -0.5659165f};
constexpr Vec3 kPaintingLight1{-0.16169041f, 0.8084521f, 0.5659165f};
constexpr float kHalfThickness = 1.0f / 32.0f;

struct PaintingCorner {
    float x, y, z, u, v;
};

// The shade is 0.4 plus 0.6 times the positive parts of the two lights, capped at 1. An unrotated
// front, normal (0, 0, -1), meets only the first light: 0.5659 * 0.6 + 0.4 = 0.74. A downward face
// meets neither and stays at 0.4.
float painting_shade(const Mat4& m, const Vec3& normal) {
    Vec3 n = object_transform_normal(m, normal);
    const float len2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    // Negated so that a NaN length also ends here, before the division.
    if (!(len2 >= 1e-18f)) return 1.0f;
    const float len = std::sqrt(len2);
    for (float& c : n) c /= len;
    const auto dot = [&n](const Vec3& l) { return n[0] * l[0] + n[1] * l[1] + n[2] * l[2]; };
    return std::min(1.0f, (std::max(0.0f, dot(kPaintingLight0)) + std::max(0.0f, dot(kPaintingLight1))) * 0.6f + 0.4f);
}

void painting_face(std::vector<EntityVertex>& out, const Mat4& m, const EntityTextureRef& texture, uint32_t colour,
                   const std::array<PaintingCorner, 4>& c) {
    std::array<EntityVertex, 4> v;
    for (size_t i = 0; i < 4; ++i) {
        const PaintingCorner& k = c[i];
        v[i].position = {m[0] * k.x + m[4] * k.y + m[8] * k.z + m[12], m[1] * k.x + m[5] * k.y + m[9] * k.z + m[13],
                         m[2] * k.x + m[6] * k.y + m[10] * k.z + m[14]};
        v[i].u = k.u * texture.extent[0];
        v[i].v = k.v * texture.extent[1];
        v[i].layer = texture.layer;
        v[i].colour = colour;
    }
    out.insert(out.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
}

uint32_t painting_colour(const std::array<float, 3>& light, float shade) {
    uint32_t packed = 0xFF000000u;
    for (size_t i = 0; i < 3; ++i) {
        const float value = light[i] * shade * 255.0f;
        // The comparison turns NaN and negative values into 0, and the cast drops the fraction: 1
        // * 0.74 * 255 = 188.7 becomes 188. The first channel lands in the lowest byte.
        packed |= uint32_t(value > 0.0f ? std::min(value, 255.0f) : 0.0f) << (8 * i);
    }
    return packed;
}

}  // namespace

// Leaves out the translation column but keeps any scale in the matrix, which is why painting_shade
// normalises the result.
Vec3 object_transform_normal(const Mat4& m, const Vec3& d) {
    Vec3 out{};
    for (size_t i = 0; i < 3; ++i) out[i] = m[i] * d[0] + m[4 + i] * d[1] + m[8 + i] * d[2];
    return out;
}

void paintings_render(EntityTextures& textures, const PaintingPlacement& placement, std::string_view asset_id,
                      const PaintingLightLookup& light_at, std::vector<EntityVertex>& out) {
    if (asset_id.starts_with("painting/")) asset_id.remove_prefix(9);
    const std::optional<EntityTextureRef> front = entity_texture_lookup(textures, "painting/" + std::string(asset_id));
    if (!front) return;
    const std::optional<EntityTextureRef> back = entity_texture_lookup(textures, "painting/back");
    if (!back) return;
    for (float c : placement.relative)
        if (!std::isfinite(c)) return;

    const int32_t width = std::clamp(placement.width, 1, kPaintingMaxBlocks);
    const int32_t height = std::clamp(placement.height, 1, kPaintingMaxBlocks);
    const float degrees = placement.facing == 2 ? 0.0f : placement.facing == 3 ? 180.0f : placement.facing == 4 ? 90.0f : -90.0f;
    Mat4 m = mat4_translation(placement.relative[0], placement.relative[1], placement.relative[2]);
    mat4_then(m, mat4_rotation_y(degrees));

    const auto shade_of = [&m](const Vec3& normal) { return painting_shade(m, normal); };
    const float front_shade = shade_of({0, 0, -1}), back_shade = shade_of({0, 0, 1});
    const float top_shade = shade_of({0, 1, 0}), bottom_shade = shade_of({0, -1, 0});
    const float right_shade = shade_of({-1, 0, 0}), left_shade = shade_of({1, 0, 0});

    const float w = float(width), h = float(height);
    const float x0 = -w / 2, y0 = -h / 2;
    const Vec3d& at = placement.position;
    const float z0 = -kHalfThickness, z1 = kHalfThickness;
    for (int32_t c = 0; c < width; ++c) {
        for (int32_t r = 0; r < height; ++r) {
            const float xl = float(c) + x0, xr = float(c + 1) + x0;
            const float yb = float(r) + y0, yt = float(r + 1) + y0;
            // Offset of the column's centre from the painting's centre. Width 2 gives -0.5 and
            // 0.5, so at x = 10 facing north the columns read blocks 9 and 10.
            const double k = double(c) + double(x0) + 0.5;
            const int32_t by = floor_to_i32_saturating(at.y + double(r) + double(y0) + 0.5);
            int32_t bx = floor_to_i32_saturating(at.x), bz = floor_to_i32_saturating(at.z);
            // The facing decides which world axis the columns run along, and in which direction;
            // the other axis keeps the painting's own block.
            if (placement.facing == 2) bx = floor_to_i32_saturating(at.x + k);
            else if (placement.facing == 3) bx = floor_to_i32_saturating(at.x - k);
            else if (placement.facing == 4) bz = floor_to_i32_saturating(at.z - k);
            else bz = floor_to_i32_saturating(at.z + k);
            const std::array<float, 3> light = light_at ? light_at(bx, by, bz) : std::array<float, 3>{1, 1, 1};

            // Seen from the front, local +x lies to the viewer's left, so u falls as c rises:
            // width 4, column 0 takes 0.75 to 1. Row 0 is the bottom, so v falls as r rises.
            const float fu0 = (w - float(c) - 1) / w, fu1 = (w - float(c)) / w;
            const float fv0 = (h - float(r) - 1) / h, fv1 = (h - float(r)) / h;
            // Corners run counterclockwise seen from outside, here and in the faces below.
            painting_face(out, m, *front, painting_colour(light, front_shade),
                          {{{xr, yb, z0, fu0, fv1}, {xl, yb, z0, fu1, fv1}, {xl, yt, z0, fu1, fv0}, {xr, yt, z0, fu0, fv0}}});
            painting_face(out, m, *back, painting_colour(light, back_shade),
                          {{{xr, yt, z1, 1, 0}, {xl, yt, z1, 0, 0}, {xl, yb, z1, 0, 1}, {xr, yb, z1, 1, 1}}});
            // The edge strip's share of the back texture, equal to the painting's thickness in
            // blocks, 2 * 1/32.
            constexpr float e = 1.0f / 16.0f;
            if (r == height - 1)
                painting_face(out, m, *back, painting_colour(light, top_shade),
                              {{{xr, yt, z0, 0, 0}, {xl, yt, z0, 1, 0}, {xl, yt, z1, 1, e}, {xr, yt, z1, 0, e}}});
            if (r == 0)
                painting_face(out, m, *back, painting_colour(light, bottom_shade),
                              {{{xr, yb, z1, 0, 0}, {xl, yb, z1, 1, 0}, {xl, yb, z0, 1, e}, {xr, yb, z0, 0, e}}});
            if (c == width - 1)
                painting_face(out, m, *back, painting_colour(light, right_shade),
                              {{{xr, yt, z1, e, 0}, {xr, yb, z1, e, 1}, {xr, yb, z0, 0, 1}, {xr, yt, z0, 0, 0}}});
            if (c == 0)
                painting_face(out, m, *back, painting_colour(light, left_shade),
                              {{{xl, yt, z0, e, 0}, {xl, yb, z0, e, 1}, {xl, yb, z1, 0, 1}, {xl, yt, z1, 0, 0}}});
        }
    }
}
