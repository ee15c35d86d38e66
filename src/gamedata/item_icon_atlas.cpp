/*
 * Draws item models on the CPU into small RGBA icons and packs them in a square atlas.
 * icons_plan_atlas chooses the grid, and icons_render_atlas then draws entry g into cell g, row by
 * row. Flat layers are stretched over the cell; quads are rotated, projected, sorted from far to
 * near and rasterised with a depth buffer. The drawing functions get a pointer to the cell's top
 * left pixel and a stride in pixels, so the same code fills a separate cell or a part of the
 * atlas. They blend onto what is there, so the target must be cleared first.
 */
#include "gamedata/item_icon_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr float kPi = 3.14159265358979323846f;

using Vec3 = std::array<float, 3>;

// Rounded half away from zero and clamped to 0..255. Written out because std::round is
// a library call on the baseline x86-64 target, and this runs for every icon pixel.
uint8_t channel(float value) {
    // Written as a negation so that NaN also gives 0.
    if (!(value > 0.0f)) return 0;
    // From 254.5 on the result is 255, which also keeps the cast and the whole + 1 below in range.
    if (value >= 254.5f) return 255;
    const int whole = static_cast<int>(value);
    return static_cast<uint8_t>(value - static_cast<float>(whole) >= 0.5f ? whole + 1 : whole);
}

// Source-over blending of one texel, tinted, onto the pixel.
void blend(uint8_t* dst, const uint8_t* src, const ItemTint& tint, float light, float sa) {
    if (sa == 0.0f) return;  // leaves the pixel as it is, to the last bit
    if (sa == 1.0f) {  // covers whatever was there: the general form reduces to this exactly
        for (int c = 0; c < 3; ++c) dst[c] = channel(src[c] * tint[c] * light);
        dst[3] = 255;
        return;
    }
    // Colours are stored unmultiplied by alpha, so they are weighted by it and divided by the
    // resulting alpha. A half opaque texel on an empty pixel keeps its own colour and gives alpha
    // 127.5, rounded to 128.
    const float da = dst[3] / 255.0f;
    const float oa = da * (1.0f - sa) + sa;
    if (!(oa > 0.0f)) return;
    for (int c = 0; c < 3; ++c)
        dst[c] = channel((dst[c] * da * (1.0f - sa) + src[c] * tint[c] * light * sa) / oa);
    dst[3] = channel(oa * 255.0f);
}

// Turns about the z axis first, then y, then x; another order gives another orientation. Each
// assignment builds the whole new vector from the old one before replacing it.
Vec3 rotate(Vec3 v, const Vec3& degrees) {
    const float rz = degrees[2] * kPi / 180.0f, ry = degrees[1] * kPi / 180.0f, rx = degrees[0] * kPi / 180.0f;
    v = {v[0] * std::cos(rz) - v[1] * std::sin(rz), v[0] * std::sin(rz) + v[1] * std::cos(rz), v[2]};
    v = {v[0] * std::cos(ry) + v[2] * std::sin(ry), v[1], v[2] * std::cos(ry) - v[0] * std::sin(ry)};
    v = {v[0], v[1] * std::cos(rx) - v[2] * std::sin(rx), v[1] * std::sin(rx) + v[2] * std::cos(rx)};
    return v;
}

// A quad after projection. Its pointer refers into the entry's quads, which must stay in place
// while it is used.
struct ProjectedQuad {
    std::array<Vec3, 4> screen;  // x, y in pixels, depth
    float light = 1.0f;
    // Sum of the four corner depths, used for sorting; a larger depth is nearer to the viewer.
    float depth_sum = 0.0f;
    const ItemQuad* quad = nullptr;
};

// The total order of floats, so that NaN sums still sort somewhere fixed.
int32_t total_order_key(float value) {
    int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The bits of negative floats grow with their magnitude, so the lower 31 are flipped to
    // reverse them: -2 sorts before -1, and -0 gets key -1, just before +0 with key 0.
    return bits < 0 ? static_cast<int32_t>(bits ^ 0x7FFFFFFF) : bits;
}

// Tests pixel centres against the three edges and uses the edge values as corner weights for depth
// and texture position. Both windings are drawn, since sign evens out the direction. The depth
// buffer is n wide, whereas the image has its own stride.
void draw_triangle(const ProjectedQuad& q, int a, int b, int c, const PngImage& texture, uint32_t n,
                   std::vector<float>& depth, uint8_t* image, uint32_t stride) {
    const Vec3 &p0 = q.screen[a], &p1 = q.screen[b], &p2 = q.screen[c];
    // Twice the signed area of (a, b, p): positive when p lies to the left of a->b.
    const auto edge = [](const Vec3& from, const Vec3& to, float px, float py) {
        return (to[0] - from[0]) * (py - from[1]) - (to[1] - from[1]) * (px - from[0]);
    };
    const float area = edge(p0, p1, p2[0], p2[1]);
    // Leaves out triangles seen edge-on, which would divide by almost zero, and those with NaN
    // corners.
    if (!(std::fabs(area) >= 1e-6f)) return;
    const float sign = area > 0.0f ? 1.0f : -1.0f;
    const float far_outside = -2e-4f * std::fabs(area);
    // Gives a half-open pixel range cut to the cell: with n = 32, corners from 3.2 to 7.5 give 3
    // up to but not including 8.
    const auto span = [n](float lo, float hi, uint32_t& from, uint32_t& to) {
        from = static_cast<uint32_t>(std::max(0.0f, std::floor(lo)));
        const float top = std::min(static_cast<float>(n), std::ceil(hi));
        to = top > 0.0f ? static_cast<uint32_t>(top) : 0;
    };
    uint32_t x0, x1, y0, y1;
    span(std::min({p0[0], p1[0], p2[0]}), std::max({p0[0], p1[0], p2[0]}), x0, x1);
    span(std::min({p0[1], p1[1], p2[1]}), std::max({p0[1], p1[1], p2[1]}), y0, y1);
    const auto& uv0 = q.quad->uvs[a];
    const auto& uv1 = q.quad->uvs[b];
    const auto& uv2 = q.quad->uvs[c];
    // The columns of a row that can pass the tests below: each edge that climbs at least
    // a pixel bounds them from one side. The bounds are widened by two pixels, far more
    // than the rounding of the tests, so only pixels they would reject are left out.
    const auto row_span = [&](float py, uint32_t& from, uint32_t& to) {
        double lo = x0, hi = x1;
        // Each edge lies opposite the corner of the same index, as with e0, e1 and e2 below.
        const Vec3* corners[3][2] = {{&p1, &p2}, {&p2, &p0}, {&p0, &p1}};
        for (const auto& e : corners) {
            const Vec3 &a = *e[0], &b = *e[1];
            // How much the signed edge value changes per column. With its value at column position
            // a[0], this gives the place where it crosses far_outside.
            const double k = -double(sign) * (double(b[1]) - a[1]);
            // For a nearly level edge the division would be imprecise; the tests per pixel deal
            // with it.
            if (std::fabs(k) < 1.0) continue;
            const double at_a = double(sign) * (double(b[0]) - a[0]) * (double(py) - a[1]);
            const double bound = a[0] + (double(far_outside) - at_a) / k - 0.5;  // in columns
            // A value that rises to the right bounds the row on the left, a falling one on the
            // right. The right end is exclusive, hence 3 there against 2 here.
            if (k > 0) lo = std::max(lo, std::floor(bound) - 2);
            else hi = std::min(hi, std::ceil(bound) + 3);
        }
        from = static_cast<uint32_t>(std::clamp<double>(lo, x0, x1));
        // Clamping from the left end up makes a row without candidates empty instead of reversed.
        to = static_cast<uint32_t>(std::clamp<double>(hi, from, x1));
    };
    for (uint32_t y = y0; y < y1; ++y) {
        uint32_t row_x0, row_x1;
        row_span(y + 0.5f, row_x0, row_x1);
        for (uint32_t x = row_x0; x < row_x1; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // A sub-area below twice the tolerance lies outside whatever the rounding of
            // the division; only the rest pays for it.
            const float e0 = edge(p1, p2, px, py);
            if (e0 * sign < far_outside) continue;
            const float e1 = edge(p2, p0, px, py);
            if (e1 * sign < far_outside) continue;
            const float e2 = edge(p0, p1, px, py);
            if (e2 * sign < far_outside) continue;
            // Dividing by the signed area cancels the winding; the three weights add up to 1 apart
            // from rounding. The small negative margin keeps pixels on the diagonal between a
            // quad's two triangles from being missed by both.
            const float w0 = e0 / area;
            if (w0 < -1e-4f) continue;
            const float w1 = e1 / area;
            if (w1 < -1e-4f) continue;
            const float w2 = e2 / area;
            if (w2 < -1e-4f) continue;
            const float z = w0 * p0[2] + w1 * p1[2] + w2 * p2[2];
            float& stored = depth[y * n + x];
            // The margin lets a later quad in the same plane paint over an earlier one: with 0.5
            // stored, 0.49995 is drawn and 0.4998 is not.
            if (stored - 1e-4f > z) continue;
            const float u = w0 * uv0[0] + w1 * uv1[0] + w2 * uv2[0];
            const float v = w0 * uv0[1] + w1 * uv1[1] + w2 * uv2[1];
            const auto texel_index = [](float t, uint32_t size) -> uint32_t {
                // Texture positions run from 0 to 16 whatever the texture's size: 8 on 32 texels
                // gives texel 16. Position 16 would give 32 and is held at the last texel, 31;
                // negative values and NaN give 0.
                const float f = std::floor(t * 0.0625f * static_cast<float>(size));
                if (!(f > 0.0f)) return 0;
                return f >= static_cast<float>(size - 1) ? size - 1 : static_cast<uint32_t>(f);
            };
            const uint8_t* src = texture.rgba.data() +
                                 (size_t{texel_index(v, texture.height)} * texture.width + texel_index(u, texture.width)) * 4;
            const float sa = src[3] / 255.0f;
            // Nearly transparent texels are dropped: alpha 25 is, alpha 26 is not.
            if (sa < 0.1f) continue;
            blend(image + (size_t{y} * stride + x) * 4, src, q.quad->tint, q.light, sa);
            // More transparent pixels leave the depth as it was, so they do not hide what is drawn
            // later behind them.
            if (sa > 0.5f) stored = z;
        }
    }
}

}  // namespace

// Scales below 1 count as 1; 1.5 gives 24 pixels. Sizes too large for the return type end at its
// maximum, because casting them would be undefined.
uint32_t icon_size_for_scale(float gui_scale) {
    const float size = std::round(std::max(gui_scale, 1.0f) * 16.0f);
    if (!(size > 0.0f)) return 16;  // NaN scale: max() kept it
    return size >= 4294967295.0f ? UINT32_MAX : static_cast<uint32_t>(size);
}

// Doubles the side until the square grid has a cell for every entry or the maximum is reached.
// Icons of 32 pixels fit 8 by 8 in a side of 256, so a 65th entry asks for 512. The maximum must
// be 256 times a power of two, or the equality test would miss it. At the maximum the grid may
// still be too small.
void icon_atlas_layout(uint32_t icon_size, uint32_t entries, uint32_t& side, uint32_t& per_row) {
    for (side = 256;; side *= 2) {
        per_row = icon_size == 0 ? 0 : side / icon_size;
        if (uint64_t{per_row} * per_row >= entries || side == kIconAtlasMaxSide) return;
    }
}

float icon_side_light(const std::array<std::array<float, 3>, 4>& c) {
    const Vec3 a{c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
    const Vec3 b{c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
    // Cross product of two sides from corner 0, so the corner order decides which way the face
    // looks.
    Vec3 normal{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    // The lower limit prevents division by zero; a quad without area ends up near the minimum
    // light of 0.4.
    const float length = std::max(std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]), 1e-6f);
    for (float& x : normal) x /= length;
    constexpr Vec3 l0{-0.10357136f, 0.97660685f, 0.18844642f};
    constexpr Vec3 l1{-0.93343937f, 0.26269469f, -0.24430017f};
    const auto dot = [&](const Vec3& l) { return std::max(0.0f, normal[0] * l[0] + normal[1] * l[1] + normal[2] * l[2]); };
    // Faces turned away from both directions get 0.4. Normal (0, 0, 1) gets 0.4 + 0.6 * 0.188,
    // about 0.51, and (0, 1, 0) exceeds 1 and is capped.
    return std::min(1.0f, 0.4f + 0.6f * (dot(l0) + dot(l1)));
}

// Layers are blended in list order, so later ones lie on top. The nearest texel is taken without
// smoothing: for 16 texels over 32 pixels, row 5 reads texel row 2. Unlike with quads, faint
// texels are blended too.
void icons_draw_layers(const ItemModels& models, const ItemModelEntry& entry, uint32_t n, uint8_t* image,
                       uint32_t stride) {
    for (const ItemLayer& layer : entry.layers) {
        const PngImage& texture = models.textures[layer.texture];
        // There is no texel to read in an empty texture.
        if (texture.width == 0 || texture.height == 0) continue;
        for (uint32_t row = 0; row < n; ++row) {
            const uint64_t ty = uint64_t{texture.height} * row / n;
            for (uint32_t column = 0; column < n; ++column) {
                const uint64_t tx = uint64_t{texture.width} * column / n;
                const uint8_t* src = texture.rgba.data() + (ty * texture.width + tx) * 4;
                blend(image + (size_t{row} * stride + column) * 4, src, layer.tint, 1.0f, src[3] / 255.0f);
            }
        }
    }
}

void icons_draw_quads(const ItemModels& models, const ItemModelEntry& entry, uint32_t n, uint8_t* image,
                      uint32_t stride) {
    const DisplayTransform& t = entry.gui_transform;
    std::vector<ProjectedQuad> projected;
    projected.reserve(entry.quads.size());
    for (const ItemQuad& quad : entry.quads) {
        ProjectedQuad p;
        p.quad = &quad;
        std::array<std::array<float, 3>, 4> rotated;
        for (int k = 0; k < 4; ++k) {
            const auto& pos = quad.positions[k];
            // Model positions run around the centre 0.5, so that is subtracted first to scale and
            // rotate about the middle.
            const Vec3 v = rotate({(pos[0] - 0.5f) * t.scale[0], (pos[1] - 0.5f) * t.scale[1], (pos[2] - 0.5f) * t.scale[2]},
                                  t.rotation);
            // Translation is in units of the cell's width, and y is flipped because image rows go
            // down. With n = 32 and no transform, x = 1 lands on 32 and y = 1 on row 0.
            p.screen[k] = {(v[0] + t.translation[0]) * n + n / 2.0f, n / 2.0f - (v[1] + t.translation[1]) * n,
                           v[2] + t.translation[2]};
            p.depth_sum += p.screen[k][2];
            // Rotated without scale or translation: moving a face does not change its normal, and
            // leaving out the scale keeps uneven scaling from affecting the light.
            rotated[k] = rotate(pos, t.rotation);
        }
        p.light = entry.gui_light_side ? icon_side_light(rotated) : 1.0f;
        projected.push_back(p);
    }
    // Far quads come first, so translucent nearer ones blend over them. Being stable, the sort
    // keeps the model's order for equal sums, which decides what ends on top among quads in one
    // plane.
    std::stable_sort(projected.begin(), projected.end(), [](const ProjectedQuad& a, const ProjectedQuad& b) {
        return total_order_key(a.depth_sum) < total_order_key(b.depth_sum);
    });
    // Starts infinitely far away, so the first finite depth at a pixel passes.
    std::vector<float> depth(size_t{n} * n, -std::numeric_limits<float>::infinity());
    for (const ProjectedQuad& q : projected) {
        const PngImage& texture = models.textures[q.quad->texture];
        if (texture.width == 0 || texture.height == 0) continue;
        // Splits the quad along the diagonal from corner 0 to corner 2.
        draw_triangle(q, 0, 1, 2, texture, n, depth, image, stride);
        draw_triangle(q, 0, 2, 3, texture, n, depth, image, stride);
    }
}

ItemIconAtlas icons_plan_atlas(const ItemModels& models, uint32_t icon_size) {
    ItemIconAtlas plan;
    plan.icon_size = icon_size;
    icon_atlas_layout(icon_size, models.icon_entry_count, plan.side, plan.per_row);
    // Limited by the grid as well as by both entry counts, so the atlas loop can index entries
    // without a check. Entries beyond the grid get no icon.
    plan.drawn = static_cast<uint32_t>(std::min<uint64_t>(
        uint64_t{plan.per_row} * plan.per_row, std::min<uint64_t>(models.icon_entry_count, models.entries.size())));
    return plan;
}

namespace {

// Requires g to be inside entries, which both callers ensure. An absent entry leaves the cell as
// it was cleared.
void draw_cell(const ItemModels& models, uint32_t icon_size, uint32_t g, uint8_t* cell, uint32_t stride) {
    const std::optional<ItemModelEntry>& entry = models.entries[g];
    if (!entry) return;
    if (entry->kind == ItemModelKind::Layers) icons_draw_layers(models, *entry, icon_size, cell, stride);
    if (entry->kind == ItemModelKind::Quads) icons_draw_quads(models, *entry, icon_size, cell, stride);
}

}  // namespace

void icons_render_cell(const ItemModels& models, uint32_t icon_size, uint32_t g, std::vector<uint8_t>& cell) {
    // Resizes and clears, so a buffer can be reused between calls; an index past the entries then
    // gives a fully transparent cell.
    cell.assign(size_t{icon_size} * icon_size * 4, 0);
    if (g < models.entries.size()) draw_cell(models, icon_size, g, cell.data(), icon_size);
}

ItemIconAtlas icons_render_atlas(const ItemModels& models, uint32_t icon_size) {
    ItemIconAtlas atlas = icons_plan_atlas(models, icon_size);
    atlas.rgba.assign(size_t{atlas.side} * atlas.side * 4, 0);
    // With per_row 0 the plan has drawn 0, so the divisions below are not reached. With 8 cells
    // per row of 32 pixels, entry 10 is in row 1, column 2, and starts at pixel x 64, y 32.
    for (uint32_t g = 0; g < atlas.drawn; ++g)
        draw_cell(models, icon_size, g,
                  atlas.rgba.data() +
                      (size_t{g / atlas.per_row} * icon_size * atlas.side + size_t{g % atlas.per_row} * icon_size) * 4,
                  atlas.side);
    return atlas;
}
