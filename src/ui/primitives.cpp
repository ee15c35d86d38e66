/*
 * Turns interface shapes into quads appended to the draw list, so later calls paint over earlier
 * ones. Sprites are found by name and cut out in atlas pixels, which are scaled to texture
 * coordinates at one place; a name that isn't found draws nothing. Rounded shapes instead carry
 * positions measured from their centre, plus half sizes and a corner radius. Nine-slice panels,
 * borders and sliders are composed from these pieces.
 */
#include "ui/primitives.h"

#include <algorithm>
#include <cmath>

#include "ui/builtin_font.h"

void ui_push_quad(UiDrawList& list, UiPoint top_left, UiPoint top_right, UiPoint bottom_left, UiPoint bottom_right,
                  const UiSourceRect& source, UiColor color) {
    // Atlas pixels become fractions of the side: with a side of 512, left = 128 gives 0.25. The
    // side must not be zero.
    const float side = static_cast<float>(list.atlas_side);
    const float l = source.left / side, t = source.top / side, r = source.right / side, b = source.bottom / side;
    ui_append_quad(list, {top_left.x, top_left.y, l, t, color}, {top_right.x, top_right.y, r, t, color},
                   {bottom_left.x, bottom_left.y, l, b, color}, {bottom_right.x, bottom_right.y, r, b, color},
                   UiVertexKind::Sprite);
}

void ui_push_quad_rect(UiDrawList& list, float x, float y, float width, float height, const UiSourceRect& source,
                       UiColor color) {
    ui_push_quad(list, {x, y}, {x + width, y}, {x, y + height}, {x + width, y + height}, source, color);
}

// Solid fills are sprites too: a fixed region of the atlas is stretched over the rectangle and
// tinted, so they need no vertex kind of their own.
void ui_fill_rect(UiDrawList& list, float x, float y, float width, float height, UiColor color) {
    ui_push_quad_rect(list, x, y, width, height, {kSolidLeft, kSolidTop, kSolidRight, kSolidBottom}, color);
}

namespace {

const UiRect* find_sprite(const UiDrawList& list, std::string_view name) {
    auto found = list.sprites.find(name);
    return found == list.sprites.end() ? nullptr : &found->second;
}

// A piece of a sprite, left out when any of its sizes is not positive.
void sprite_piece(UiDrawList& list, const UiRect& sprite, const UiRect& region, const UiRect& destination,
                  UiColor color) {
    // The negated test also rejects sizes that are not a number, which a plain "<= 0" would let
    // through.
    if (!(region.width > 0 && region.height > 0 && destination.width > 0 && destination.height > 0)) return;
    const float left = sprite.x + region.x, top = sprite.y + region.y;
    ui_push_quad_rect(list, destination.x, destination.y, destination.width, destination.height,
                      {left, top, left + region.width, top + region.height}, color);
}

}  // namespace

void ui_draw_sprite(UiDrawList& list, std::string_view name, float x, float y, float width, float height,
                    UiColor color) {
    const UiRect* sprite = find_sprite(list, name);
    if (!sprite) return;
    ui_draw_sprite_region(list, name, {0, 0, sprite->width, sprite->height}, {x, y, width, height}, color);
}

bool ui_draw_sprite_region(UiDrawList& list, std::string_view name, const UiRect& region, const UiRect& destination,
                           UiColor color) {
    const UiRect* sprite = find_sprite(list, name);
    if (!sprite) return false;
    sprite_piece(list, *sprite, region, destination, color);
    // The result tells whether the sprite exists, not whether a quad was added; an empty region
    // still gives true.
    return true;
}

void ui_draw_sprite_fraction(UiDrawList& list, std::string_view name, float x, float y, float scale, float fraction) {
    const UiRect* sprite = find_sprite(list, name);
    if (!sprite) return;
    // Works in whole source columns: 0.3 of a sprite 182 wide is 54.6, so 55 columns show. The
    // destination shrinks with them, which crops the sprite instead of squeezing it.
    const float columns = std::round(std::clamp(fraction, 0.0f, 1.0f) * sprite->width);
    // A fraction that is not a number passes through clamp and stops here as well.
    if (!(columns > 0)) return;
    ui_push_quad_rect(list, x, y, scale * columns, scale * sprite->height,
                      {sprite->x, sprite->y, sprite->x + columns, sprite->y + sprite->height}, {1, 1, 1, 1});
}

bool ui_draw_sprite_nine_slice(UiDrawList& list, std::string_view name, const UiRect& rect, float scale,
                               const UiInsets& insets, UiColor color) {
    const UiRect* found = find_sprite(list, name);
    if (!found) return false;
    const UiRect sprite = *found;
    const float l = insets.left, t = insets.top, r = insets.right, b = insets.bottom, s = scale;
    // Source offset and size, destination offset and size, for each column and row.
    const float col_src[3][2] = {{0, l}, {l, sprite.width - l - r}, {sprite.width - r, r}};
    // Corners keep their scaled size and the middle takes the rest: with 20-pixel insets, scale 2
    // and a width of 300, it is 300 - 80 = 220. In a rectangle too narrow for both corners this
    // goes negative; sprite_piece drops the middle, and the right column still ends at the
    // rectangle's edge, overlapping the left one.
    const float mid_w = rect.width - (l + r) * s;
    const float col_dst[3][2] = {{rect.x, s * l}, {rect.x + s * l, mid_w}, {rect.x + s * l + mid_w, s * r}};
    const float row_src[3][2] = {{0, t}, {t, sprite.height - t - b}, {sprite.height - b, b}};
    const float row_h[3] = {s * t, rect.height - (t + b) * s, s * b};
    float y = rect.y;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            sprite_piece(list, sprite, {col_src[col][0], row_src[row][0], col_src[col][1], row_src[row][1]},
                         {col_dst[col][0], y, col_dst[col][1], row_h[row]}, color);
        // Advances for a dropped row too, which keeps the bottom row ending at the rectangle's
        // lower edge.
        y += row_h[row];
    }
    return true;
}

namespace {

// Held to half the shorter side, so opposite corners can't overlap: a 100 x 20 box asking for 16
// gets 10.
float clamp_radius(float radius, float hw, float hh) { return std::max(0.0f, std::min(radius, std::min(hw, hh))); }

}  // namespace

void ui_draw_rounded_rect(UiDrawList& list, const UiRect& rect, float radius, UiColor color) {
    if (!(rect.width > 0 && rect.height > 0 && color.a > 0)) return;
    const float hw = rect.width / 2, hh = rect.height / 2;
    const float shape[3] = {hw, hh, clamp_radius(radius, hw, hh)};
    // The quad grows by half a pixel on each side, and the centre-based coordinates grow equally,
    // so the shape itself keeps its size: at width 100 they run from -50.5 to 50.5.
    const float left = rect.x - 0.5f, top = rect.y - 0.5f;
    const float right = rect.x + rect.width + 0.5f, bottom = rect.y + rect.height + 0.5f;
    ui_append_quad(list, {left, top, -hw - 0.5f, -hh - 0.5f, color}, {right, top, hw + 0.5f, -hh - 0.5f, color},
                   {left, bottom, -hw - 0.5f, hh + 0.5f, color}, {right, bottom, hw + 0.5f, hh + 0.5f, color},
                   UiVertexKind::RoundedRect, shape);
}

void ui_draw_rounded_ring(UiDrawList& list, const UiRect& rect, float radius, float ring_width, UiColor color) {
    const size_t first = list.vertices.size();
    ui_draw_rounded_rect(list, rect, radius, color);
    // Ring width shares a float with the radius, as whole thousands: width 2 and radius 6.5 make
    // 2006.5. Rounding keeps the width out of the radius digits, and the two stay separable while
    // the radius is below 1000.
    const float ring = std::round(std::clamp(ring_width, 1.0f, 50.0f)) * 1000.0f;
    // Rewrites just the vertices appended above; when the rectangle was rejected there are none.
    for (size_t v = first; v < list.vertices.size(); v += kUiVertexFloats) {
        list.vertices[v + 8] = static_cast<float>(UiVertexKind::Ring);
        list.vertices[v + 11] += ring;
    }
}

void ui_draw_rounded_rect_bordered(UiDrawList& list, const UiRect& rect, float radius, float border_width,
                                   UiColor border_color, UiColor fill_color) {
    // An opaque fill hides the middle of a full border shape. A translucent one would let the
    // border colour show through, so a ring is drawn instead.
    if (fill_color.a >= 1) {
        ui_draw_rounded_rect(list, rect, radius, border_color);
    } else if (rect.width > 0 && rect.height > 0 && border_color.a > 0) {
        ui_draw_rounded_ring(list, rect, radius, border_width, border_color);
    }
    const float bw = border_width;
    // Taking the border width off the radius keeps both curves around the same centre: radius 8
    // with border 2 gives 6 inside. A border that uses up the whole rectangle leaves no fill.
    ui_draw_rounded_rect(list, {rect.x + bw, rect.y + bw, rect.width - 2 * bw, rect.height - 2 * bw},
                         std::max(radius - bw, 0.0f), fill_color);
}

void ui_draw_map_rounded(UiDrawList& list, const UiRect& rect, float radius, const UiPoint map_corners[4]) {
    const float hw = rect.width / 2, hh = rect.height / 2;
    const float shape[3] = {hw, hh, clamp_radius(radius, hw, hh)};
    const float left = rect.x, top = rect.y, right = rect.x + rect.width, bottom = rect.y + rect.height;
    // Red and green carry the corner's map coordinates instead of a colour, so map_corners must
    // follow the quad's order: top left, top right, bottom left, bottom right.
    auto colour = [&](int corner) { return UiColor{map_corners[corner].x, map_corners[corner].y, 0, 1}; };
    ui_append_quad(list, {left, top, -hw, -hh, colour(0)}, {right, top, hw, -hh, colour(1)},
                   {left, bottom, -hw, hh, colour(2)}, {right, bottom, hw, hh, colour(3)}, UiVertexKind::Map, shape);
}

void ui_draw_flat_slider(UiDrawList& list, const AddonLayout& layout, const UiRect& rect, float value) {
    const float v = std::clamp(value, 0.0f, 1.0f);
    const float c = rect.y + rect.height / 2;
    auto px = [&](float lx) { return std::round(layout.origin_x + layout.scale * lx); };
    auto py = [&](float ly) { return std::round(layout.origin_y + layout.scale * ly); };
    auto part = [&](float x0, float y0, float x1, float y1, float radius, UiColor colour) {
        // Rounds edges rather than sizes, so the track and the filled part, which share their
        // left, top and bottom edges, land on the same pixels.
        ui_draw_rounded_rect(list, {px(x0), py(y0), px(x1) - px(x0), py(y1) - py(y0)}, radius, colour);
    };
    const UiColor track{0x2E / 255.0f, 0x32 / 255.0f, 0x3B / 255.0f, 1};
    const UiColor accent{0xC6 / 255.0f, 0xF3 / 255.0f, 0x5E / 255.0f, 1};
    const float small = std::round(2 * layout.scale), knob = std::round(8 * layout.scale);
    // In layout units: x = 10, width 100 and value 0.25 put the knob's centre at 35. At value 0
    // the filled part has no width and is skipped, while the knob still reaches 8 units past the
    // track's end.
    const float at = rect.x + v * rect.width;
    part(rect.x, c - 2, rect.x + rect.width, c + 2, small, track);
    part(rect.x, c - 2, at, c + 2, small, accent);
    part(at - 8, c - 8, at + 8, c + 8, knob, accent);
}
