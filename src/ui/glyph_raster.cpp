#include "ui/glyph_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Additions land only in columns 0 … width (column width is the next row's first
// cell); coverage left of column 0 goes to column 0 so that each row still sums to
// zero and the running sum does not carry the loss into the following rows.
void add(float* buffer, size_t len, uint32_t width, size_t base, int64_t column, float value) {
    if (column > int64_t(width)) return;
    if (column < 0) column = 0;
    size_t cell = base + size_t(column);
    if (cell < len) buffer[cell] += value;
}

void add_curve(std::vector<RasterSegment>& out, TtfPoint& current, const TtfPoint& c, const TtfPoint& to) {
    float ex = current.x - 2 * c.x + to.x, ey = current.y - 2 * c.y + to.y;
    int n = int(std::floor(std::sqrt(3 * std::sqrt(ex * ex + ey * ey)) + 1));
    n = std::clamp(n, 1, 32);
    float px = current.x, py = current.y;
    for (int i = 1; i <= n; ++i) {
        float t = float(i) / float(n), u = 1 - t;
        float x = u * u * current.x + 2 * u * t * c.x + t * t * to.x;
        float y = u * u * current.y + 2 * u * t * c.y + t * t * to.y;
        out.push_back({px, py, x, y});
        px = x, py = y;
    }
    current = {to.x, to.y, true};
}

void flatten_contour(const TtfContour& p, std::vector<RasterSegment>& out) {
    size_t n = p.size();
    if (n < 2) return;
    size_t k = n;
    for (size_t i = 0; i < n; ++i) {
        if (p[i].on_curve) {
            k = i;
            break;
        }
    }
    TtfPoint start;
    size_t first, count;
    if (k < n) {
        start = p[k], first = k + 1, count = n - 1;
    } else {
        start = {(p[n - 1].x + p[0].x) / 2, (p[n - 1].y + p[0].y) / 2, true};
        first = 0, count = n;
    }
    TtfPoint current = start;
    std::optional<TtfPoint> control;
    for (size_t i = 0; i < count; ++i) {
        const TtfPoint& q = p[(first + i) % n];
        if (q.on_curve) {
            if (control) {
                add_curve(out, current, *control, q);
                control.reset();
            } else {
                out.push_back({current.x, current.y, q.x, q.y});
                current = q;
            }
        } else if (control) {
            TtfPoint m{(control->x + q.x) / 2, (control->y + q.y) / 2, true};
            add_curve(out, current, *control, m);
            control = q;
        } else {
            control = q;
        }
    }
    if (control) add_curve(out, current, *control, start);
    else out.push_back({current.x, current.y, start.x, start.y});
}

// The nearest 1/64, halves away from zero. Values this far out are already whole
// (and such a glyph gets no bitmap anyway).
float to_64ths(float v) {
    double scaled = double(v) * 64.0;
    if (!(std::fabs(scaled) < 4503599627370496.0)) return v;
    return float(double(int64_t(scaled + (scaled < 0 ? -0.5 : 0.5))) / 64.0);
}

std::vector<uint8_t> convert(const std::vector<float>& buffer, size_t cells) {
    std::vector<uint8_t> bytes(cells);
    float sum = 0;
    for (size_t i = 0; i < cells; ++i) {
        sum += buffer[i];
        float v = std::min(std::fabs(sum), 1.0f) * 255.0f + 0.5f;
        bytes[i] = uint8_t(std::clamp(v, 0.0f, 255.0f));
    }
    return bytes;
}

}  // namespace

void raster_fill_coverage(float* buffer, size_t len, uint32_t w, uint32_t h, float x0, float y0, float x1, float y1) {
    if (std::fabs(y0 - y1) < 1.1920929e-7f) return;
    float d0 = y0 < y1 ? 1.0f : -1.0f;
    float top = std::min(y0, y1), bottom = std::max(y0, y1);
    float x_top = y0 < y1 ? x0 : x1, x_bottom = y0 < y1 ? x1 : x0;
    float dxdy = (x_bottom - x_top) / (bottom - top);
    // Rows are chosen in floating point: a hostile segment's ends may lie far past
    // what an integer holds.
    if (!(bottom > 0) || !(top < float(h))) return;
    int64_t first_row = top < 0 ? 0 : int64_t(top);
    int64_t end_row = std::min<int64_t>(h, int64_t(std::ceil(bottom)));
    if (first_row >= end_row) return;
    float x = top < 0 ? x_top - top * dxdy : x_top;
    for (int64_t y = first_row; y < end_row; ++y) {
        float dy = std::min(bottom, float(y + 1)) - std::max(top, float(y));
        float x_next = x + dxdy * dy;
        float d = d0 * dy;
        size_t base = size_t(y) * w;
        float xa = std::min(x, x_next), xb = std::max(x, x_next);
        // Columns far outside the bitmap are pinned where they still land in the same
        // cells (left of 0 → 0, right of w → dropped), keeping the casts defined.
        float lim = float(w) + 4;
        float fa_floor = std::clamp(std::floor(xa), -lim, lim), fb_ceil = std::clamp(std::ceil(xb), -lim, lim);
        int64_t ia = int64_t(fa_floor), ib = int64_t(fb_ceil);
        if (ib <= ia + 1) {
            float m = (x + x_next) / 2 - float(ia);
            add(buffer, len, w, base, ia, d - d * m);
            add(buffer, len, w, base, ia + 1, d * m);
        } else {
            float s = 1 / (xb - xa);
            float fa = xa - float(ia);
            float a0 = 0.5f * s * (1 - fa) * (1 - fa);
            float fb = xb - float(ib) + 1;
            float am = 0.5f * s * fb * fb;
            add(buffer, len, w, base, ia, d * a0);
            if (ib == ia + 2) {
                add(buffer, len, w, base, ia + 1, d * (1 - a0 - am));
            } else {
                float a1 = s * (1.5f - fa);
                add(buffer, len, w, base, ia + 1, d * (a1 - a0));
                for (int64_t c = ia + 2; c <= ib - 2; ++c) add(buffer, len, w, base, c, d * s);
                add(buffer, len, w, base, ib - 1, d * (1 - (a1 + float(ib - ia - 3) * s) - am));
            }
            add(buffer, len, w, base, ib, d * am);
        }
        x = x_next;
    }
}

std::vector<uint8_t> ttf_rasterize_glyph(const std::vector<RasterPolygon>& polygons, uint32_t width, uint32_t height) {
    size_t cells = size_t(width) * height;
    std::vector<float> buffer(cells + 2, 0.0f);
    for (const RasterPolygon& p : polygons) {
        for (size_t i = 0; i < p.size(); ++i) {
            const RasterPoint& a = p[i];
            const RasterPoint& b = p[(i + 1) % p.size()];
            raster_fill_coverage(buffer.data(), buffer.size(), width, height, a.x, a.y, b.x, b.y);
        }
    }
    return convert(buffer, cells);
}

std::vector<RasterSegment> flatten_contours(const std::vector<TtfContour>& contours) {
    std::vector<RasterSegment> out;
    for (const TtfContour& c : contours) flatten_contour(c, out);
    return out;
}

std::optional<GlyphBitmap> rasterize_segments(const std::vector<RasterSegment>& segments) {
    GlyphBitmap bitmap;
    if (segments.empty()) return bitmap;
    float min_x = std::numeric_limits<float>::infinity(), min_y = min_x, max_x = -min_x, max_y = -min_x;
    for (const RasterSegment& s : segments) {
        min_x = std::min({min_x, s.x0, s.x1});
        max_x = std::max({max_x, s.x0, s.x1});
        min_y = std::min({min_y, s.y0, s.y1});
        max_y = std::max({max_y, s.y0, s.y1});
    }
    // Extents are tested in double before any integer cast: a hostile outline reaches
    // far past what an i32 holds. Origins must fit the atlas's i16 offsets.
    double ox = std::floor(double(min_x)) - 1, oy = std::floor(double(min_y)) - 1;
    double w = std::ceil(double(max_x)) - ox + 2, h = std::ceil(double(max_y)) - oy + 1;
    if (!(w <= kMaxGlyphBitmapSide) || !(h <= kMaxGlyphBitmapSide)) return std::nullopt;
    if (ox < std::numeric_limits<int16_t>::min() || ox > std::numeric_limits<int16_t>::max() ||
        oy < std::numeric_limits<int16_t>::min() || oy > std::numeric_limits<int16_t>::max())
        return std::nullopt;
    bitmap.origin_x = int32_t(ox), bitmap.origin_y = int32_t(oy);
    bitmap.width = uint32_t(w), bitmap.height = uint32_t(h);
    size_t cells = size_t(bitmap.width) * bitmap.height;
    // Glyphs are rasterized one after another: the buffer is kept for the next one.
    thread_local std::vector<float> buffer;
    buffer.assign(cells + 2, 0.0f);
    float sx = float(-ox), sy = float(-oy);
    for (const RasterSegment& s : segments)
        raster_fill_coverage(buffer.data(), buffer.size(), bitmap.width, bitmap.height, s.x0 + sx, s.y0 + sy, s.x1 + sx,
                             s.y1 + sy);
    bitmap.coverage = convert(buffer, cells);
    return bitmap;
}

// Halves round away from zero, so that a point and its mirror image land on mirrored
// grid points: at 16 px of a 2048-unit face every odd coordinate is such a half.
std::optional<GlyphBitmap> rasterize_outline(std::vector<TtfContour> contours) {
    for (TtfContour& c : contours) {
        for (TtfPoint& p : c) {
            p.x = to_64ths(p.x);
            p.y = to_64ths(p.y);
        }
    }
    return rasterize_segments(flatten_contours(contours));
}
