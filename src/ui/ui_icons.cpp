/*
 * Turns a code point into a small coverage bitmap of its icon, and places icons in the draw list.
 * ui_icon_outline gives strokes, rings, discs and polygons in a 24-unit box; ui_icon_shapes scales
 * them to pixels and widens strokes into polygons; ui_icon_bitmap rasterizes those and merges the
 * rings. ui_draw_icon does not call this chain itself but asks the text atlas for a glyph of face
 * 3. The functions keep no state between calls.
 */
#include "ui/ui_icons.h"

#include <algorithm>
#include <cmath>

#include "ui/system_font_text.h"

namespace {

constexpr float kDegrees = 0.017453292f;

using Points = std::vector<RasterPoint>;

// Gives 17 points, both ends included. With y down, angles grow clockwise on screen: arc(12, 22,
// 8, 180, 360) runs from (4, 22) over the top at (12, 14) to (20, 22).
Points arc(float cx, float cy, float r, float start, float end) {
    return icon_arc_points(start, end, 16, cx, r, cy, 0, 16);
}

// Makes one stroke of several parts, so a straight segment links the end of one to the start of
// the next. Where the two points coincide, ui_icon_shapes skips the empty segment.
Points join(std::initializer_list<Points> parts) {
    Points out;
    for (const Points& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The first corner is repeated because strokes are open lines and would otherwise lack the fourth
// side.
Points rect_stroke(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

void spokes(IconOutline& o, float start, float from, float to) {
    for (int k = 0; k < 8; ++k) {
        float a = (start + 45.0f * float(k)) * kDegrees;
        float c = std::cos(a), s = std::sin(a);
        o.strokes.push_back({{12 + from * c, 12 + from * s}, {12 + to * c, 12 + to * s}});
    }
}

// Shoelace sum, twice the enclosed area; the sign tells the direction, positive being clockwise on
// screen since y points down. The index wraps, so the closing edge counts without a repeated first
// point. (0, 0), (1, 0), (1, 1) gives 1.
float signed_area(const RasterPolygon& p) {
    float sum = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const RasterPoint& a = p[i];
        const RasterPoint& b = p[(i + 1) % p.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

// Brings shapes to one direction so they can share a union; the opposite direction is kept for the
// holes of rings.
RasterPolygon positive(RasterPolygon p) {
    if (signed_area(p) < 0) std::reverse(p.begin(), p.end());
    return p;
}

// Roughly one point per pixel of circumference, within limits: radius 1 gives 8, 3.5 gives 21 and
// 10 gives 48.
int circle_count(float radius) { return std::clamp(int(6 * radius), 8, 48); }

}  // namespace

std::vector<RasterPoint> icon_arc_points(float start, float end, int steps, float cx, float r, float cy, int first,
                                         int last) {
    Points out;
    for (int i = first; i <= last; ++i) {
        float a = (start + float(i) * (end - start) / float(steps)) * kDegrees;
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return out;
}

// The first point is not repeated at the end, as polygons close themselves. Growing angles make
// the direction positive for a radius above zero.
std::vector<RasterPoint> icon_circle_points(int n, float cx, float r, float cy) {
    Points out;
    for (int k = 0; k < n; ++k) {
        float a = 6.2831855f * float(k) / float(n);
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return out;
}

// Takes the cosine and sine of the angle. A quarter turn (c = 0, s = 1) moves the tip (12, 3) to
// (21, 12), which is clockwise on screen.
std::vector<RasterPoint> icon_rotate_points(const std::vector<RasterPoint>& points, float c, float s) {
    Points out;
    for (const RasterPoint& p : points)
        out.push_back({12 + (p.x - 12) * c - (p.y - 12) * s, 12 + (p.x - 12) * s + (p.y - 12) * c});
    return out;
}

std::optional<IconOutline> ui_icon_outline(uint32_t code_point) {
    IconOutline o;
    if (code_point >= 0xF100 && code_point <= 0xF13F) {
        // Each code point turns the triangle by 360 / 64 = 5.625 degrees: U+F100 points up, and
        // U+F110, 16 steps on, points right.
        float theta = float(code_point - 0xF100) * 360.0f * 0.015625f * kDegrees;
        o.polygons.push_back(icon_rotate_points({{12, 3}, {19, 21}, {5, 21}}, std::cos(theta), std::sin(theta)));
        return o;
    }
    auto& st = o.strokes;
    switch (code_point) {
    case 0xF000: o.rings = {{11, 11, 7}}; st = {{{16.2f, 16.2f}, {20, 20}}}; break;
    case 0xF001: st = {{{6, 6}, {18, 18}}, {{18, 6}, {6, 18}}}; break;
    case 0xF002: o.rings = {{12, 12, 9}, {12, 12, 4}}; st = {{{12, 12}, {18, 6}}}; break;
    case 0xF003:
        st = {{{9, 4}, {3, 7}, {3, 20}, {9, 17}, {15, 20}, {21, 17}, {21, 4}, {15, 7}, {9, 4}},
              {{9, 4}, {9, 17}},
              {{15, 7}, {15, 20}}};
        break;
    // The arc goes from lower left over the top to lower right, 390 degrees being 30 after a full
    // turn; the point (12, 21) on both sides closes the outline into a tip.
    case 0xF004: st = {join({{{12, 21}}, arc(12, 10, 7, 150, 390), {{12, 21}}})}; o.discs = {{12, 10, 1.6f}}; break;
    case 0xF005:
        st = {rect_stroke(3, 3, 11, 11), rect_stroke(13, 3, 21, 8), rect_stroke(13, 10, 21, 21),
              rect_stroke(3, 13, 11, 21)};
        break;
    case 0xF006:
        o.rings = {{11, 11, 7}};
        st = {{{16.2f, 16.2f}, {20, 20}}, {{8, 11}, {14, 11}}, {{11, 8}, {11, 14}}};
        break;
    case 0xF007: o.rings = {{12, 12, 4}}; spokes(o, 0, 7.5f, 9.5f); break;
    case 0xF008: {
        // The upper lid is an arc about a centre below the eye, the lower one about a centre above
        // it. Their ends lie about 0.2 units apart, and the joining segment bridges that.
        Points eye = join({arc(12, 19.5f, 12, 218, 322), arc(12, 4.5f, 12, 38, 142)});
        eye.push_back(eye.front());
        st = {eye};
        o.rings = {{12, 12, 3}};
        break;
    }
    case 0xF009: st = {{{12, 3}, {12, 9}}, {{12, 15}, {12, 21}}, {{3, 12}, {9, 12}}, {{15, 12}, {21, 12}}}; break;
    case 0xF00A: st = {{{6, 6}, {12, 12}, {6, 18}}, {{12, 6}, {18, 12}, {12, 18}}}; break;
    case 0xF00B:
        st = {{{4, 8}, {7, 8}, {9, 5}, {15, 5}, {17, 8}, {20, 8}, {20, 19}, {4, 19}, {4, 8}}};
        o.rings = {{12, 13, 3.5f}};
        break;
    case 0xF00C: o.rings = {{12, 8, 4}}; st = {arc(12, 22, 8, 180, 360)}; break;
    case 0xF00D: st = {{{4, 5}, {20, 5}, {20, 16}, {8, 16}, {4, 20}, {4, 5}}}; break;
    case 0xF00E:
        st = {{{4, 7}, {14, 7}}, {{18, 7}, {20, 7}}, {{4, 17}, {8, 17}}, {{12, 17}, {20, 17}}};
        o.rings = {{16, 7, 2}, {10, 17, 2}};
        break;
    case 0xF00F:
        st = {{{5, 11}, {19, 11}, {19, 21}, {5, 21}, {5, 11}},
              join({{{8, 11}, {8, 8}}, arc(12, 8, 4, 180, 360), {{16, 11}}})};
        break;
    case 0xF010: st = {{{15, 6}, {9, 12}, {15, 18}}}; break;
    case 0xF011: st = {{{12, 5}, {12, 19}}, {{5, 12}, {19, 12}}}; break;
    case 0xF012:
        st = {{{9, 14}, {4, 9}, {9, 4}}, join({{{4, 9}, {14, 9}}, arc(14, 15, 6, -90, 90), {{11, 21}}})};
        break;
    case 0xF013: st = {{{3, 9}, {21, 9}}, {{3, 15}, {21, 15}}, {{9, 3}, {9, 21}}, {{15, 3}, {15, 21}}}; break;
    case 0xF014: o.rings = {{12, 12, 3}, {12, 12, 7}}; spokes(o, 22.5f, 8, 10); break;
    case 0xF015: st = {{{5, 12.5f}, {10, 17.5f}, {19, 7}}}; break;
    case 0xF016: st = {arc(12, 12, 8, -150, 160), {{4.4f, 3.5f}, {5.1f, 8}, {9.6f, 7.3f}}}; break;
    case 0xF017: o.polygons = {{{12, 1.5f}, {22.5f, 12}, {12, 22.5f}, {1.5f, 12}}}; break;
    default: return std::nullopt;
    }
    return o;
}

std::optional<IconShapes> ui_icon_shapes(uint32_t code_point, float px) {
    auto outline = ui_icon_outline(code_point);
    if (!outline) return std::nullopt;
    // Pixels per unit, which is also half a stroke's width in pixels, as strokes are 2 units wide.
    // At px 48 it is 2, so strokes are 4 pixels wide and the side is 50.
    float s = px / 24;
    IconShapes out;
    out.side = uint32_t(std::ceil(px)) + 2;
    auto map = [&](RasterPoint p) { return RasterPoint{p.x * s + 1, p.y * s + 1}; };
    std::vector<RasterPolygon>& shapes = out.union_polygons;
    int joint_points = circle_count(s);
    for (const Points& stroke : outline->strokes) {
        for (size_t i = 0; i + 1 < stroke.size(); ++i) {
            RasterPoint p0 = map(stroke[i]), p1 = map(stroke[i + 1]);
            float dist = std::hypot(p1.x - p0.x, p1.y - p0.y);
            // Avoids dividing by a zero length; the joint circles below still cover such a point.
            if (dist < 0.0001f) continue;
            // The segment's normal, scaled to half the stroke width; adding and subtracting it at
            // both ends gives the four corners.
            float dx = -(p1.y - p0.y) / dist * s, dy = (p1.x - p0.x) / dist * s;
            shapes.push_back(positive({{p0.x + dx, p0.y + dy}, {p1.x + dx, p1.y + dy}, {p1.x - dx, p1.y - dy},
                                       {p0.x - dx, p0.y - dy}}));
        }
        // A disc at every point rounds the stroke's ends and fills the wedge left open at the
        // outside of a bend.
        for (RasterPoint p : stroke) {
            RasterPoint m = map(p);
            shapes.push_back(positive(icon_circle_points(joint_points, m.x, s, m.y)));
        }
    }
    for (const IconCircle& d : outline->discs) {
        RasterPoint m = map({d.x, d.y});
        shapes.push_back(positive(icon_circle_points(circle_count(d.radius * s), m.x, d.radius * s, m.y)));
    }
    for (const RasterPolygon& p : outline->polygons) {
        RasterPolygon mapped;
        for (RasterPoint q : p) mapped.push_back(map(q));
        shapes.push_back(positive(mapped));
    }
    for (const IconCircle& r : outline->rings) {
        RasterPoint m = map({r.x, r.y});
        // A ring's line is 2 units wide, centred on its radius: radius 7 at px 24 spans 6 to 8
        // pixels. The floor of 0 keeps a small ring's hole from getting a negative radius.
        float outer = (r.radius + 1) * s, inner = std::max((r.radius - 1) * s, 0.0f);
        RasterPolygon hole = positive(icon_circle_points(circle_count(inner), m.x, inner, m.y));
        std::reverse(hole.begin(), hole.end());
        out.rings.push_back({positive(icon_circle_points(circle_count(outer), m.x, outer, m.y)), hole});
    }
    return out;
}

std::optional<IconBitmap> ui_icon_bitmap(uint32_t code_point, float px) {
    auto shapes = ui_icon_shapes(code_point, px);
    if (!shapes) return std::nullopt;
    IconBitmap bitmap;
    bitmap.side = shapes->side;
    bitmap.coverage = ttf_rasterize_glyph(shapes->union_polygons, bitmap.side, bitmap.side);
    for (const std::vector<RasterPolygon>& ring : shapes->rings) {
        auto coverage = ttf_rasterize_glyph(ring, bitmap.side, bitmap.side);
        // Taking the larger value keeps a stroke visible inside a ring. U+F002 has one starting at
        // the centre of both its rings, which their holes would cut if all were drawn together.
        // Both bitmaps are requested at the same size, so one index serves both.
        for (size_t i = 0; i < coverage.size(); ++i) bitmap.coverage[i] = std::max(bitmap.coverage[i], coverage[i]);
    }
    return bitmap;
}

void ui_draw_icon(UiDrawList& list, float x, float y, float size, uint32_t code_point, UiColor color) {
    auto glyph = ui_text_glyph(list.text_atlas, 3, code_point, size);
    if (!glyph || glyph->width == 0) return;
    // Centres by the advance and rounds before adding the glyph's own offset: x 10.4, size 20 and
    // advance 18 give 11.4, so 11. The square's bottom edge serves as the baseline.
    float left = std::round(x + (size - glyph->advance) / 2) + glyph->offset_x;
    float top = std::round(y + size) + glyph->offset_y;
    ui_push_glyph_quad(list, *glyph, left, top, color);
}
