// The addon pages' widget context: a fixed 1280 x 720 reference layout, scaled to the
// window and centred. Callers give layout units; the context rounds every corner to
// whole pixels (halves away from zero) so neighbouring boxes never leave gaps. Hit
// tests take the mouse into layout units and compare half-open ranges.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/draw_list.h"

struct AddonUi {
    UiDrawList* list = nullptr;
    float scale = 1;
    float x0 = 0, y0 = 0;     // the layout's origin in window pixels
    float border = 1;         // border and separator width in pixels
    float line_height = 1.25f;  // of the regular face, in text sizes
};

// s = max(0.5, min(w / 1280, h / 720)); an h / 720 that is not a number is left out.
float addon_ui_scale(float width, float height);
// round(max(1, min(w / 1280, h / 720))): the raw scale, not held at 0.5 from below.
float addon_ui_border(float width, float height);
// The context for a window; the origin (0, 0) variant serves notices anchored to it.
AddonUi addon_ui_for_window(UiDrawList& list, float width, float height);
AddonUi addon_ui_unanchored(UiDrawList& list, float width, float height);

UiPoint addon_ui_to_layout(const AddonUi& ui, float mouse_x, float mouse_y);
// The same without a draw list, for the click handlers.
UiPoint addon_ui_mouse_in_layout(float width, float height, float mouse_x, float mouse_y);
// Half-open: left and top inside, right and bottom outside.
inline bool addon_ui_inside(UiPoint p, float left, float top, float right, float bottom) {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
}
// A layout rectangle in pixels: the rounded top-left and the rounded far edges.
UiRect addon_ui_pixels(const AddonUi& ui, const UiRect& layout);
float addon_ui_px_x(const AddonUi& ui, float x);
float addon_ui_px_y(const AddonUi& ui, float y);

// The addon screens' palette as 0xRRGGBB: the dark ink, the light text, the quiet grey,
// the lime accent, the dim grey, and the panels' border, fill and button tones.
constexpr uint32_t kAddonInk = 0x0C0D10, kAddonText = 0xEEF0F3, kAddonQuiet = 0xA3A9B4, kAddonLime = 0xC6F35E,
                   kAddonDim = 0x6B717C, kAddonPanelBorder = 0x2E323B, kAddonPanel = 0x15171C,
                   kAddonButton = 0x20232A;
// A 0xRRGGBB tone with its alpha; constexpr so screens can name their colours at compile time.
constexpr UiColor addon_ui_rgb(uint32_t rgb, float alpha = 1) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}
// #AARRGGBB.
UiColor addon_ui_colour(uint32_t argb);

void addon_ui_fill_rect(AddonUi& ui, const UiRect& rect, float radius, UiColor colour);
void addon_ui_bordered_rect(AddonUi& ui, const UiRect& rect, float radius, UiColor border, UiColor fill);
// A solid rectangle (no rounding); lines are solid rectangles ui.border pixels thick.
void addon_ui_solid_rect(AddonUi& ui, const UiRect& rect, UiColor colour);
void addon_ui_horizontal_line(AddonUi& ui, float x_from, float x_to, float y, UiColor colour);
void addon_ui_vertical_line(AddonUi& ui, float x, float y_from, float y_to, UiColor colour);

float addon_ui_text_width(AddonUi& ui, float size, uint8_t face, std::string_view text);
// The text with its top at y + (h - L z) / 2; returns its width in layout units.
float addon_ui_draw_text(AddonUi& ui, float x, float y, float h, float size, uint8_t face, UiColor colour,
                         std::string_view text);
// The text with its top at y.
float addon_ui_draw_text_top(AddonUi& ui, float x, float y, float size, uint8_t face, UiColor colour,
                             std::string_view text);
void addon_ui_draw_icon(AddonUi& ui, float x, float y, float size, uint32_t code_point, UiColor colour);
void addon_ui_draw_tag(AddonUi& ui, float x, float y, std::string_view text, UiColor background, UiColor colour);
void addon_ui_draw_toggle(AddonUi& ui, float x, float y, bool on, bool locked);
// The text, or its longest prefix (trailing blanks dropped) with "…" that fits; empty
// when not even "…" fits.
std::string addon_ui_fit_text(AddonUi& ui, float size, uint8_t face, std::string_view text, float max_width);

// The dimmed screen, the panel from x to x + width over y 64 to 656, and its header line.
void addon_ui_page_frame(AddonUi& ui, float window_width, float window_height, float x, float width);
