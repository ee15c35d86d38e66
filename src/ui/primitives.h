// The drawing primitives every screen builds on: textured and solid quads from the
// sprite atlas, named sprites whole, in part, growing or as a nine-slice, and the
// shape kinds (anti-aliased rounded rectangles, rings, the rounded map image) that the
// UI program draws without a texture. They only append to the list's vertex stream.
#pragma once

#include <string_view>

#include "ui/draw_list.h"

// A rectangle of the sprite atlas in pixels, by its edges.
struct UiSourceRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// One kind-0 quad over four corners, sampling the source rectangle.
void ui_push_quad(UiDrawList& list, UiPoint top_left, UiPoint top_right, UiPoint bottom_left, UiPoint bottom_right,
                  const UiSourceRect& source, UiColor color);
// The same over an upright rectangle.
void ui_push_quad_rect(UiDrawList& list, float x, float y, float width, float height, const UiSourceRect& source,
                       UiColor color);

// A solid rectangle: the atlas's white patch tinted by the colour.
void ui_fill_rect(UiDrawList& list, float x, float y, float width, float height, UiColor color);

void ui_draw_sprite(UiDrawList& list, std::string_view name, float x, float y, float width, float height,
                    UiColor color);

// Part (rx, ry, rw, rh, in the sprite's pixels) of a sprite stretched over the
// destination. False for a name the atlas lacks; true otherwise, even when an empty
// size leaves the quad out.
bool ui_draw_sprite_region(UiDrawList& list, std::string_view name, const UiRect& region, const UiRect& destination,
                           UiColor color);

// The left part of a sprite, the fraction of its columns rounded to whole ones, white.
void ui_draw_sprite_fraction(UiDrawList& list, std::string_view name, float x, float y, float scale, float fraction);

struct UiInsets {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// The sprite cut into 3 x 3 pieces at the insets (sprite pixels) and each piece
// stretched over its part of the rectangle; the corners keep their size times the
// scale. False, drawing nothing, for an unknown sprite.
bool ui_draw_sprite_nine_slice(UiDrawList& list, std::string_view name, const UiRect& rect, float scale,
                               const UiInsets& insets, UiColor color);

void ui_draw_rounded_rect(UiDrawList& list, const UiRect& rect, float radius, UiColor color);

// The outer band, ring_width pixels wide (1 to 50), of a rounded rectangle.
void ui_draw_rounded_ring(UiDrawList& list, const UiRect& rect, float radius, float ring_width, UiColor color);

// A border of the given width and a fill inside it. With an opaque fill the border is
// a whole rectangle under the fill; otherwise it is a ring, so the fill's translucency
// shows what is behind rather than the border colour.
void ui_draw_rounded_rect_bordered(UiDrawList& list, const UiRect& rect, float radius, float border_width,
                                   UiColor border_color, UiColor fill_color);

// The map texture, clipped to a rounded rectangle; corners top-left, top-right,
// bottom-left, bottom-right give their map coordinates.
void ui_draw_map_rounded(UiDrawList& list, const UiRect& rect, float radius, const UiPoint map_corners[4]);

// The layout frame of the addon pages: a layout point (lx, ly) lies at pixel
// (round(origin_x + scale lx), round(origin_y + scale ly)).
struct AddonLayout {
    float scale = 1;
    float origin_x = 0;
    float origin_y = 0;
};

// Track, filled part and knob of a flat slider over a rectangle in layout units.
void ui_draw_flat_slider(UiDrawList& list, const AddonLayout& layout, const UiRect& rect, float value);
