#include "ui/glyph_raster.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// floor(v) and ceil(v) pinned to ±lim (a whole number), which keeps far-away columns
// where they land in the same cells (left of 0 → 0, right of w → dropped) and the
// casts defined. Through a double, where every float and its whole part are exact: a
// float floor without SSE4.1 costs a call's worth of instructions. NaN counts as -lim.
double pin(float v, double lim) {
    double d = double(v);
    if (!(d >= -lim)) d = -lim;
    return d > lim ? lim : d;
}

int64_t pinned_floor(float v, double lim) {
    const double d = pin(v, lim);
    const int64_t t = int64_t(d);
    return t - int64_t(double(t) > d);
}

int64_t pinned_ceil(float v, double lim) {
    const double d = pin(v, lim);
    const int64_t t = int64_t(d);
    return t + int64_t(double(t) < d);
}

// One row's piece of a segment, from x to x_next over columns ia … ib, each addition
// through `put`.
template <class Put>
void add_piece(Put put, float d, float x, float x_next, float xa, float xb, int64_t ia, int64_t ib) {
    if (ib <= ia + 1) {
        float m = (x + x_next) / 2 - float(ia);
        put(ia, d - d * m);
        put(ia + 1, d * m);
        return;
    }
    float s = 1 / (xb - xa);
    float fa = xa - float(ia);
    float a0 = 0.5f * s * (1 - fa) * (1 - fa);
    float fb = xb - float(ib) + 1;
    float am = 0.5f * s * fb * fb;
    put(ia, d * a0);
    if (ib == ia + 2) {
        put(ia + 1, d * (1 - a0 - am));
    } else {
        float a1 = s * (1.5f - fa);
        put(ia + 1, d * (a1 - a0));
        for (int64_t c = ia + 2; c <= ib - 2; ++c) put(c, d * s);
        put(ib - 1, d * (1 - (a1 + float(ib - ia - 3) * s) - am));
    }
    put(ib, d * am);
}

// i / n for n = 1 … 32 and i = 1 … n, the same floats as the division gives: a curve's
// points then wait for no divide.
constexpr std::array<std::array<float, 32>, 32> kCurveSteps = [] {
    std::array<std::array<float, 32>, 32> steps{};
    for (int n = 1; n <= 32; ++n) {
        for (int i = 1; i <= n; ++i) steps[size_t(n - 1)][size_t(i - 1)] = float(i) / float(n);
    }
    return steps;
}();

// A curve is cut into floor(sqrt(3 sqrt(b)) + 1) pieces, at most 32, for b the square
// of its bend (the distance of the control point from the ends' midpoint, doubled).
// Float square roots round monotonically, so the count passes k exactly from the
// smallest float b whose float result reaches k: those are found once, and a curve
// compares instead of waiting for two square roots.
float pieces_of(float bend) { return std::sqrt(3 * std::sqrt(bend)) + 1; }

const std::array<float, 31> kPieceThresholds = [] {
    std::array<float, 31> thresholds{};
    for (int k = 2; k <= 32; ++k) {
        uint32_t low = 0, high = 0x7F800000u;  // +0 … +infinity as bit patterns
        while (low < high) {
            const uint32_t mid = low + (high - low) / 2;
            if (pieces_of(std::bit_cast<float>(mid)) >= float(k)) high = mid;
            else low = mid + 1;
        }
        thresholds[size_t(k - 2)] = std::bit_cast<float>(low);
    }
    return thresholds;
}();

void add_curve(std::vector<RasterSegment>& out, TtfPoint& current, const TtfPoint& c, const TtfPoint& to) {
    float ex = current.x - 2 * c.x + to.x, ey = current.y - 2 * c.y + to.y;
    const float bend = ex * ex + ey * ey;
    int n = 1;
    if (!(bend == bend)) n = 32;  // a NaN from a hostile outline takes the most
    while (n < 32 && bend >= kPieceThresholds[size_t(n - 1)]) ++n;
    const float* steps = kCurveSteps[n - 1].data();
    float px = current.x, py = current.y;
    for (int i = 1; i <= n; ++i) {
        float t = steps[i - 1], u = 1 - t;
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
    for (size_t i = 0, at = first; i < count; ++i, ++at) {
        if (at == n) at = 0;  // the walk wraps round once, without a divide per point
        const TtfPoint& q = p[at];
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

// The bytes of capped coverage in 0 … 1 (as the running sums below leave it): the
// same multiply, add and truncation in every lane as in the plain loop; the values
// lie in 0 … 255, so the saturating packs keep them.
std::vector<uint8_t> coverage_bytes(const float* buffer, size_t cells) {
    std::vector<uint8_t> bytes(cells);
    uint8_t* out = bytes.data();
    size_t i = 0;
#ifdef __SSE2__
    const __m128 scale = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    const auto level = [&](size_t at) {
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(buffer + at), scale), half));
    };
    for (; i + 16 <= cells; i += 16) {
        const __m128i lo = _mm_packs_epi32(level(i), level(i + 4));
        const __m128i hi = _mm_packs_epi32(level(i + 8), level(i + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < cells; ++i) out[i] = uint8_t(int32_t(buffer[i] * 255.0f + 0.5f));
    return bytes;
}

// A running sum's coverage: capped at 1 by a plain minimum; a NaN from a hostile
// outline fails the comparison and counts as full.
inline float capped(float sum) {
    const float a = std::fabs(sum);
    return a < 1.0f ? a : 1.0f;
}

// Two passes: the running sum is one long chain of additions, kept free of anything
// else (the capped value is written back over the buffer), and the bytes are made in
// a second pass that has no chain at all.
std::vector<uint8_t> convert(float* buffer, size_t cells) {
    float sum = 0;
    for (size_t i = 0; i < cells; ++i) {
        sum += buffer[i];
        buffer[i] = capped(sum);
    }
    return coverage_bytes(buffer, cells);
}

// True when every cell of the bitmap's frame (first and last row and column) is zero.
bool frame_is_zero(const float* buffer, uint32_t w, uint32_t h) {
    uint32_t any = 0;
    const auto take = [&any](float v) { any |= std::bit_cast<uint32_t>(v) & 0x7FFFFFFFu; };
    for (uint32_t c = 0; c < w; ++c) {
        take(buffer[c]);
        take(buffer[size_t(h - 1) * w + c]);
    }
    for (uint32_t r = 1; r + 1 < h; ++r) {
        take(buffer[size_t(r) * w]);
        take(buffer[size_t(r) * w + w - 1]);
    }
    return any == 0;
}

// The same for a glyph's bitmap, whose frame nearly always gets no additions: its
// outline lies within columns 1 … width - 2 and rows 1 … height - 2, and only rounding
// at a piece's end (or a hostile outline) can reach past. Adding zero leaves the sum
// as it is (but for the sign of a zero, which the cap drops), so with a zero frame the
// chain runs over the inner cells alone and the frame takes the sum it meets.
std::vector<uint8_t> convert_framed(float* buffer, uint32_t w, uint32_t h) {
    if (!frame_is_zero(buffer, w, h)) return convert(buffer, size_t(w) * h);
    float sum = 0;
    for (uint32_t r = 1; r + 1 < h; ++r) {
        float* row = buffer + size_t(r) * w;
        row[0] = capped(sum);
        for (uint32_t c = 1; c + 1 < w; ++c) {
            sum += row[c];
            row[c] = capped(sum);
        }
        row[w - 1] = capped(sum);
    }
    std::fill(buffer + size_t(h - 1) * w, buffer + size_t(h) * w, capped(sum));
    return coverage_bytes(buffer, size_t(w) * h);
}

// raster_fill_coverage, kept inline for the glyph loop below: a glyph is some dozens of
// short segments, and the call itself was a good part of each.
inline void fill_segment(float* buffer, size_t len, uint32_t w, uint32_t h, float x0, float y0, float x1, float y1) {
    if (std::fabs(y0 - y1) < 1.1920929e-7f) return;
    float d0 = y0 < y1 ? 1.0f : -1.0f;
    float top = std::min(y0, y1), bottom = std::max(y0, y1);
    float x_top = y0 < y1 ? x0 : x1, x_bottom = y0 < y1 ? x1 : x0;
    float dxdy = (x_bottom - x_top) / (bottom - top);
    // Rows are chosen in floating point: a hostile segment's ends may lie far past
    // what an integer holds.
    if (!(bottom > 0) || !(top < float(h))) return;
    int64_t first_row = top < 0 ? 0 : int64_t(top);
    int64_t end_row;
    if (bottom <= float(h)) {  // the common case: 0 < bottom, truncation is the floor
        end_row = int64_t(int32_t(bottom));
        end_row += float(end_row) < bottom;
    } else {
        end_row = pinned_ceil(bottom, double(h));
    }
    if (first_row >= end_row) return;
    float x = top < 0 ? x_top - top * dxdy : x_top;
    const float fw = float(w);
    // Row edges as floats, counted up: whole numbers this small are exact.
    float row_top = float(first_row);
    for (int64_t y = first_row; y < end_row; ++y, row_top += 1.0f) {
        float dy = std::min(bottom, row_top + 1.0f) - std::max(top, row_top);
        float x_next = x + dxdy * dy;
        float d = d0 * dy;
        size_t base = size_t(y) * w;
        float xa = std::min(x, x_next), xb = std::max(x, x_next);
        // Nearly every piece of a glyph lies inside the bitmap: truncation is then the
        // floor, and the piece adds straight into the row without a bounds test per cell.
        if (xa >= 0 && xb <= fw && base + w < len) {
            const int64_t ia = int32_t(xa);
            int64_t ib = int32_t(xb);
            ib += float(ib) < xb;
            float* row = buffer + base;
            add_piece([row](int64_t c, float v) { row[c] += v; }, d, x, x_next, xa, xb, ia, ib);
        } else {
            const double lim = double(w) + 4;
            const int64_t ia = pinned_floor(xa, lim), ib = pinned_ceil(xb, lim);
            if (ia >= 0 && ib <= int64_t(w) && base + size_t(ib) < len) {
                float* row = buffer + base;
                add_piece([row](int64_t c, float v) { row[c] += v; }, d, x, x_next, xa, xb, ia, ib);
            } else {
                add_piece([&](int64_t c, float v) { add(buffer, len, w, base, c, v); }, d, x, x_next, xa, xb, ia, ib);
            }
        }
        x = x_next;
    }
}

}  // namespace

void raster_fill_coverage(float* buffer, size_t len, uint32_t w, uint32_t h, float x0, float y0, float x1, float y1) {
    fill_segment(buffer, len, w, h, x0, y0, x1, y1);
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
    return convert(buffer.data(), cells);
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
        fill_segment(buffer.data(), buffer.size(), bitmap.width, bitmap.height, s.x0 + sx, s.y0 + sy, s.x1 + sx,
                             s.y1 + sy);
    bitmap.coverage = bitmap.width >= 3 && bitmap.height >= 2 ? convert_framed(buffer.data(), bitmap.width, bitmap.height)
                                                               : convert(buffer.data(), cells);
    return bitmap;
}

// Halves round away from zero, so that a point and its mirror image land on mirrored
// grid points: at 16 px of a 2048-unit face every odd coordinate is such a half.
std::optional<GlyphBitmap> rasterize_outline(std::vector<TtfContour>& contours) {
    for (TtfContour& c : contours) {
        for (TtfPoint& p : c) {
            p.x = to_64ths(p.x);
            p.y = to_64ths(p.y);
        }
    }
    // Glyphs are drawn one after another: the segment list keeps its memory for the next.
    thread_local std::vector<RasterSegment> segments;
    segments.clear();
    for (const TtfContour& c : contours) flatten_contour(c, segments);
    ttf_recycle_contours(contours);
    return rasterize_segments(segments);
}
