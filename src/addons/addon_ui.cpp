/*
 * Converts between a 1280 by 720 layout and window pixels, and draws the addons' shared shapes,
 * text, switches and page frame in that layout. An AddonUi holds the draw list, the scale, the
 * origin and the border thickness; the drawing helpers take layout units, turn positions into
 * whole pixels with addon_ui_px_x and addon_ui_px_y, and hand the result to the ui primitives.
 * Text widths come back in layout units, so callers can place things after a text without knowing
 * the scale.
 */
#include "addons/addon_ui.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "ui/primitives.h"
#include "ui/system_font_text.h"
#include "ui/system_fonts.h"
#include "ui/ui_icons.h"

namespace {

constexpr float kLayoutWidth = 1280, kLayoutHeight = 720;

// Line height as a multiple of the font size, with 1.25 when there is no usable face. Descenders
// are normally negative in font files, so subtracting one adds the part below the baseline.
float regular_line_height() {
    const std::optional<TtfFace>& face = system_fonts_init().faces[0];
    if (!face || !(face->units_per_em > 0)) return 1.25f;
    return (face->ascender - face->descender) / face->units_per_em;
}

}  // namespace

float addon_ui_scale(float width, float height) {
    const float across = width / kLayoutWidth, down = height / kLayoutHeight;
    // The smaller ratio makes the whole layout fit: 1920 by 720 gives min(1.5, 1) = 1. Below half
    // size it stops shrinking, and a NaN ratio ends as 0.5, since std::max returns its first
    // argument when the comparison fails.
    const float raw = std::isnan(down) ? across : std::min(across, down);
    return std::max(0.5f, raw);
}

float addon_ui_border(float width, float height) {
    // A whole number of pixels, at least 1; 1920 by 1080 rounds 1.5 up to 2.
    return std::round(std::max(1.0f, std::min(width / kLayoutWidth, height / kLayoutHeight)));
}

AddonUi addon_ui_for_window(UiDrawList& list, float width, float height) {
    AddonUi ui = addon_ui_unanchored(list, width, height);
    // Centres the layout on a whole pixel: 1920 by 1200 has scale 1.5 and y0 60. In a window
    // narrower than 640 the scale stays at 0.5 and x0 turns negative, so the layout sticks out on
    // both sides.
    ui.x0 = std::floor((width - kLayoutWidth * ui.scale) / 2);
    ui.y0 = std::floor((height - kLayoutHeight * ui.scale) / 2);
    return ui;
}

AddonUi addon_ui_unanchored(UiDrawList& list, float width, float height) {
    // Measured on the first call only, so the line height stays the same for the rest of the run.
    static const float line_height = regular_line_height();
    AddonUi ui;
    ui.list = &list;
    ui.scale = addon_ui_scale(width, height);
    ui.border = addon_ui_border(width, height);
    ui.line_height = line_height;
    return ui;
}

UiPoint addon_ui_to_layout(const AddonUi& ui, float mouse_x, float mouse_y) {
    return {(mouse_x - ui.x0) / ui.scale, (mouse_y - ui.y0) / ui.scale};
}

// Repeats the origin of addon_ui_for_window for callers without a draw list; the two must change
// together, or the mouse drifts from what is drawn.
UiPoint addon_ui_mouse_in_layout(float width, float height, float mouse_x, float mouse_y) {
    const float s = addon_ui_scale(width, height);
    const float x0 = std::floor((width - kLayoutWidth * s) / 2), y0 = std::floor((height - kLayoutHeight * s) / 2);
    return {(mouse_x - x0) / s, (mouse_y - y0) / s};
}

float addon_ui_px_x(const AddonUi& ui, float x) { return std::round(x * ui.scale + ui.x0); }
float addon_ui_px_y(const AddonUi& ui, float y) { return std::round(y * ui.scale + ui.y0); }

UiRect addon_ui_pixels(const AddonUi& ui, const UiRect& layout) {
    // Edges are rounded, not sizes, so rectangles that touch in the layout touch on screen. At
    // scale 1.5 and origin 0, x 1 to 2 becomes 2 to 3 and x 2 to 3 becomes 3 to 5, without a gap.
    const float left = addon_ui_px_x(ui, layout.x), top = addon_ui_px_y(ui, layout.y);
    return {left, top, addon_ui_px_x(ui, layout.x + layout.width) - left,
            addon_ui_px_y(ui, layout.y + layout.height) - top};
}

UiColor addon_ui_colour(uint32_t argb) {
    return addon_ui_rgb(argb & 0xFFFFFF, static_cast<float>(argb >> 24) / 255.0f);
}

void addon_ui_fill_rect(AddonUi& ui, const UiRect& rect, float radius, UiColor colour) {
    ui_draw_rounded_rect(*ui.list, addon_ui_pixels(ui, rect), std::round(radius * ui.scale), colour);
}

void addon_ui_bordered_rect(AddonUi& ui, const UiRect& rect, float radius, UiColor border, UiColor fill) {
    ui_draw_rounded_rect_bordered(*ui.list, addon_ui_pixels(ui, rect), std::round(radius * ui.scale), ui.border, border,
                                  fill);
}

void addon_ui_solid_rect(AddonUi& ui, const UiRect& rect, UiColor colour) {
    const UiRect px = addon_ui_pixels(ui, rect);
    ui_fill_rect(*ui.list, px.x, px.y, px.width, px.height, colour);
}

void addon_ui_horizontal_line(AddonUi& ui, float x_from, float x_to, float y, UiColor colour) {
    const float left = addon_ui_px_x(ui, x_from);
    ui_fill_rect(*ui.list, left, addon_ui_px_y(ui, y), addon_ui_px_x(ui, x_to) - left, ui.border, colour);
}

void addon_ui_vertical_line(AddonUi& ui, float x, float y_from, float y_to, UiColor colour) {
    const float top = addon_ui_px_y(ui, y_from);
    ui_fill_rect(*ui.list, addon_ui_px_x(ui, x), top, ui.border, addon_ui_px_y(ui, y_to) - top, colour);
}

float addon_ui_text_width(AddonUi& ui, float size, uint8_t face, std::string_view text) {
    return ui_text_width(*ui.list, size * ui.scale, face, text) / ui.scale;
}

float addon_ui_draw_text(AddonUi& ui, float x, float y, float h, float size, uint8_t face, UiColor colour,
                         std::string_view text) {
    // Centres one line in the height h: size 14 at line height 1.25 is 17.5 high, so in 36 it
    // starts 9.25 below y.
    const float top = y + (h - ui.line_height * size) / 2;
    const float drawn = ui_draw_text(*ui.list, addon_ui_px_x(ui, x), addon_ui_px_y(ui, top), size * ui.scale, face,
                                     colour, text);
    return drawn / ui.scale;
}

float addon_ui_draw_text_top(AddonUi& ui, float x, float y, float size, uint8_t face, UiColor colour,
                             std::string_view text) {
    return ui_draw_text(*ui.list, addon_ui_px_x(ui, x), addon_ui_px_y(ui, y), size * ui.scale, face, colour, text) /
           ui.scale;
}

void addon_ui_draw_icon(AddonUi& ui, float x, float y, float size, uint32_t code_point, UiColor colour) {
    ui_draw_icon(*ui.list, addon_ui_px_x(ui, x), addon_ui_px_y(ui, y), size * ui.scale, code_point, colour);
}

void addon_ui_draw_tag(AddonUi& ui, float x, float y, std::string_view text, UiColor background, UiColor colour) {
    const float width = addon_ui_text_width(ui, 11, 1, text) + 12;
    addon_ui_fill_rect(ui, {x, y, width, 18}, 5, background);
    addon_ui_draw_text(ui, x + 6, y, 18, 11, 1, colour, text);
}

void addon_ui_draw_toggle(AddonUi& ui, float x, float y, bool on, bool locked) {
    uint32_t track = on ? 0xFFC6F35E : 0xFF2E323B;
    uint32_t knob = on ? 0xFF0C0D10 : 0xFFA3A9B4;
    if (locked) track = 0xFF20232A, knob = on ? 0xFF0C0D10 : 0xFF3A3E47;
    addon_ui_fill_rect(ui, {x, y, 40, 24}, 12, addon_ui_colour(track));
    // The knob's centre lies 12 from the end it rests at, which leaves 3 around its 18-wide circle
    // in the 24-high track.
    const float centre = on ? x + 28 : x + 12;
    addon_ui_fill_rect(ui, {centre - 9, y + 3, 18, 18}, 9, addon_ui_colour(knob));
}

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

std::string_view without_trailing_blanks(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string with_ellipsis(std::string_view prefix) {
    std::string out(prefix);
    out += kEllipsis;
    return out;
}

// The longest shortened form that fits, each form measured whole: the only way for the
// bitmap font, whose formatting codes and bold make a width more than its letters'.
std::string fit_by_measuring_each_form(AddonUi& ui, float size, uint8_t face, std::string_view text, float max_width) {
    std::vector<size_t> ends;  // byte end of the first n characters
    for (size_t at = 0; at < text.size(); at += utf8_char_length(text, at)) ends.push_back(at);
    // Tries the longest form first: "abc" gives "ab", then "a", then nothing, each followed by the
    // ellipsis. When even the ellipsis alone is too wide, the result is empty.
    for (size_t n = ends.size(); n-- > 0;) {
        std::string candidate = with_ellipsis(without_trailing_blanks(text.substr(0, ends[n])));
        if (addon_ui_text_width(ui, size, face, candidate) <= max_width) return candidate;
    }
    return {};
}

}  // namespace

std::string addon_ui_fit_text(AddonUi& ui, float size, uint8_t face, std::string_view text, float max_width) {
    if (addon_ui_text_width(ui, size, face, text) <= max_width) return std::string(text);
    if (!system_fonts_init().faces[0] || !text_is_utf8(text)) return fit_by_measuring_each_form(ui, size, face, text, max_width);
    // With the system faces a width is the sum of its letters' advances, added from the
    // left: each letter is measured once and every shortened form's width is a running
    // sum, the same float the whole measurement gives. Every frame of the mod menu
    // shortens twenty descriptions, which measured form by form cost most of the frame.
    const float px_size = size * ui.scale;
    std::vector<size_t> ends;     // byte end of the first n characters
    std::vector<float> widths{0};  // pixel width of the first n characters
    for (size_t at = 0; at < text.size(); at += utf8_char_length(text, at)) {
        const size_t length = utf8_char_length(text, at);
        ends.push_back(at);
        widths.push_back(widths.back() + ui_text_width(*ui.list, px_size, face, text.substr(at, length)));
    }
    const float ellipsis = ui_text_width(*ui.list, px_size, face, kEllipsis);
    for (size_t n = ends.size(); n-- > 0;) {
        // For "ab cd" at n = 3 the prefix "ab " is trimmed to "ab"; one byte went, so letters is 3
        // - 1 = 2 and widths[2] is the width to use.
        const std::string_view prefix = without_trailing_blanks(text.substr(0, ends[n]));
        // Blanks are one byte each, so the trimmed prefix still ends on a letter's end.
        const size_t letters = n - (ends[n] - prefix.size());
        if ((widths[letters] + ellipsis) / ui.scale <= max_width) return with_ellipsis(prefix);
    }
    return {};
}

void addon_ui_page_frame(AddonUi& ui, float window_width, float window_height, float x, float width) {
    ui_push_marker_raw(*ui.list, 0);
    // Painted from back to front: the dimmed window, the shadow, which reaches 4 units past the
    // panel at each side and 16 below it, then the panel. The dimming takes window pixels because
    // it must also cover the area outside the layout.
    ui_fill_rect(*ui.list, 0, 0, window_width, window_height, addon_ui_colour(0x990C0D10));
    addon_ui_fill_rect(ui, {x - 4, 72, width + 8, 600}, 20, addon_ui_colour(0x40000000));
    addon_ui_bordered_rect(ui, {x, 64, width, 592}, 16, addon_ui_colour(0xFF2E323B), addon_ui_colour(0xFF15171C));
    addon_ui_horizontal_line(ui, x + 1, x + width - 1, 128, addon_ui_colour(0xFF23262E));
}
