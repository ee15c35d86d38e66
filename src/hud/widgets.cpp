/*
 * Draws text fields, buttons, tooltips and centred text into the draw list. Field, button and
 * tooltip each try a nine-slice sprite first and fall back on plain rectangles when that call
 * returns false. Text is measured with the list's bitmap font before it is placed. Rectangles and
 * positions come in already scaled, with `scale` as the size of one GUI unit; the tooltip alone
 * divides by it to lay itself out in GUI units.
 */
#include "hud/widgets.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "ui/bitmap_text.h"
#include "ui/primitives.h"

namespace {

constexpr UiColor kFieldText{0.878f, 0.878f, 0.878f, 1.0f};
constexpr UiColor kGrey{0.627f, 0.627f, 0.627f, 1.0f};
constexpr UiColor kWhiteColour{1, 1, 1, 1};
constexpr UiColor kSelection{0.0f, 0.0f, 1.0f, 0.5f};

float width_of(const UiDrawList& list, std::string_view text, float scale) {
    return bitmap_font_text_width(ui_bitmap_font(list), text, scale);
}

// The end of the text that fits in max_width: leading characters dropped one by one.
// Each drop measures the whole rest again, so a text read from a file that is far
// longer than any field shows (a server's name, say) is first cut to its last kilobyte;
// a field of 200 units shows a few dozen characters.
std::string_view visible_end(const UiDrawList& list, std::string_view text, float scale, float max_width) {
    constexpr size_t kLongestTail = 1024;
    if (text.size() > kLongestTail) {
        // The cut may land inside a UTF-8 character, so the start moves on past continuation bytes
        // (10xxxxxx) to the next character's first byte.
        size_t start = text.size() - kLongestTail;
        while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
        text.remove_prefix(start);
    }
    // The min keeps the removal in bounds if the last character is cut short and its length
    // reaches past the end.
    while (!text.empty() && width_of(list, text, scale) > max_width)
        text.remove_prefix(std::min(utf8_char_length(text, 0), text.size()));
    return text;
}

}  // namespace

void ui_draw_text_field(UiDrawList& list, const UiRect& rect, float scale, std::string_view text, bool focused,
                        bool caret_visible, TextCaret caret) {
    const float s = scale;
    const char* sprite = focused ? "widget/text_field_highlighted" : "widget/text_field";
    if (!ui_draw_sprite_nine_slice(list, sprite, rect, s, {1, 1, 1, 1}, kWhiteColour)) {
        ui_fill_rect(list, rect.x, rect.y, rect.width, rect.height, focused ? kWhiteColour : kGrey);
        ui_fill_rect(list, rect.x + s, rect.y + s, rect.width - 2 * s, rect.height - 2 * s, {0, 0, 0, 1});
    }
    // Text starts 4 units in, so holding back 10 leaves 6 at the right for the underscore caret.
    const std::string_view shown = visible_end(list, text, s, rect.width - 10 * s);
    const float y = rect.y + (rect.height - 8 * s) / 2;
    // A caret position as x within the shown tail: a position in the dropped head sits at
    // the tail's start.
    const size_t dropped = text.size() - shown.size();
    const size_t length = utf8_char_count(text);
    // Caret positions count characters, not bytes, and are clamped because they may lie past the
    // end of the text.
    const size_t cursor = std::min(caret.cursor, length), anchor = std::min(caret.anchor, length);
    // With 10 ASCII characters of which 4 are dropped, position 7 lies the width of characters 4
    // to 6 from the text's start, and position 3 lies at the start itself.
    const auto x_at = [&](size_t chars) {
        const size_t byte = text_byte_offset(text, chars);
        return rect.x + 4 * s + (byte <= dropped ? 0.0f : width_of(list, text.substr(dropped, byte - dropped), s));
    };
    if (focused && cursor != anchor) {
        const float from = x_at(std::min(cursor, anchor)), to = x_at(std::max(cursor, anchor));
        // Drawn before the text so that the characters stay on top of the highlight.
        ui_fill_rect(list, from, y - s, to - from, 10 * s, kSelection);
    }
    const float w = shown.empty() ? 0.0f : ui_draw_bitmap_text(list, rect.x + 4 * s, y, s, kFieldText, shown, true);
    if (!focused || !caret_visible) return;
    // At the end of the text the caret is an underscore; before a character it is a bar one unit
    // wide, which takes no room from the text.
    if (cursor == length) {
        ui_draw_bitmap_text(list, rect.x + 4 * s + w + s, y, s, kFieldText, "_", true);
    } else {
        ui_fill_rect(list, x_at(cursor), y - s, s, 10 * s, kFieldText);
    }
}

float ui_draw_button(UiDrawList& list, const UiRect& rect, float scale, std::string_view label, bool hovered,
                     bool enabled) {
    const float s = scale;
    // Disabled wins over hovered, here and in the fallback colours.
    const char* sprite = !enabled ? "widget/button_disabled" : hovered ? "widget/button_highlighted" : "widget/button";
    if (!ui_draw_sprite_nine_slice(list, sprite, rect, s, {3, 3, 3, 3}, kWhiteColour)) {
        ui_fill_rect(list, rect.x, rect.y, rect.width, rect.height, {0, 0, 0, 0.9f});
        const UiColor inside = !enabled ? UiColor{0.18f, 0.18f, 0.18f, 0.9f}
                               : hovered ? UiColor{0.42f, 0.42f, 0.48f, 0.95f}
                                         : UiColor{0.3f, 0.3f, 0.33f, 0.92f};
        ui_fill_rect(list, rect.x + s, rect.y + s, rect.width - 2 * s, rect.height - 2 * s, inside);
        if (enabled && hovered) {
            ui_fill_rect(list, rect.x, rect.y, rect.width, s, kWhiteColour);
            ui_fill_rect(list, rect.x, rect.y + rect.height - s, rect.width, s, kWhiteColour);
        }
    }
    const float tw = width_of(list, label, s);
    // Rounded so that the label starts on a whole pixel.
    const float x = std::round(rect.x + rect.width / 2 - tw / 2);
    const float y = std::round(rect.y + (rect.height - 8 * s) / 2);
    return ui_draw_bitmap_text(list, x, y, s, enabled ? kWhiteColour : kGrey, label, true);
}

void ui_draw_tooltip(UiDrawList& list, float mouse_x, float mouse_y, float scale, float window_width,
                     float window_height, const std::vector<std::string>& lines) {
    // Written as a negation so that a NaN scale is refused too; the scale is a divisor below.
    if (lines.empty() || !(scale > 0)) return;
    const float s = scale;
    float tw = 0;
    for (const std::string& line : lines) tw = std::max(tw, width_of(list, line, 1));
    tw = std::ceil(tw);
    // Matches the line steps at the end: three lines start at 0, 12 and 22, and the last, 8 high,
    // ends at 30.
    const float th = lines.size() == 1 ? 8.0f : 10.0f * static_cast<float>(lines.size());
    const float mx = std::floor(mouse_x / s) + 12, my = std::floor(mouse_y / s) - 12;
    const float sw = window_width / s, sh = window_height / s;
    // A box that would cross the right edge flips to the left of the mouse. With a width of 320,
    // the mouse at 300 and text 100 wide, mx is 312 and x becomes 188, so the text ends at 288, 12
    // short of the mouse. The left limit of 4 wins if the text is too wide for either side.
    const float x = mx + tw > sw ? std::max(mx - 24 - tw, 4.0f) : mx;
    // Kept above the bottom edge as far as the top edge allows.
    const float y = std::max(std::min(my, sh - th - 4), 4.0f);
    // The sprites extend 12 units beyond the text on each side, much further than the plain
    // fallback box.
    const UiRect box{(x - 12) * s, (y - 12) * s, (tw + 24) * s, (th + 24) * s};
    if (ui_draw_sprite_nine_slice(list, "tooltip/background", box, s, {9, 9, 9, 9}, kWhiteColour)) {
        ui_draw_sprite_nine_slice(list, "tooltip/frame", box, s, {10, 10, 10, 10}, kWhiteColour);
    } else {
        ui_fill_rect(list, (x - 3) * s, (y - 4) * s, (tw + 6) * s, (th + 8) * s, {0.063f, 0, 0.063f, 0.94f});
    }
    float line_y = y;
    for (size_t i = 0; i < lines.size(); ++i) {
        ui_draw_bitmap_text(list, x * s, line_y * s, s, kWhiteColour, lines[i], true);
        // The first line is followed by 2 extra units, setting it apart as a heading.
        line_y += i == 0 ? 12.0f : 10.0f;
    }
}

// Only the left edge after centring is rounded, so an odd width may sit half a pixel off centre.
float ui_draw_text_centered(UiDrawList& list, float centre_x, float y, float scale, UiColor color,
                            std::string_view text) {
    const float tw = width_of(list, text, scale);
    return ui_draw_bitmap_text(list, std::round(centre_x - tw / 2), std::round(y), scale, color, text, true);
}
