/*
 * Draws buttons, text fields, a tooltip and centred text into the caller's UiDrawList, keeping no
 * state between calls. A widget tries its nine-slice sprite first and paints flat rectangles when
 * that call returns false. Text is measured with the same font and scale it is drawn with, so
 * centring and trimming match the result.
 */
#include "menu/menu_widgets.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "ui/bitmap_font.h"
#include "ui/bitmap_text.h"
#include "ui/primitives.h"

namespace {

// The button sprites are 200 x 20 with 3-pixel edges; the field and tooltip sprites 1 pixel.
constexpr UiInsets kButtonInsets{3, 3, 3, 3};
constexpr UiInsets kThinInsets{1, 1, 1, 1};

float text_width(const UiDrawList& list, std::string_view text, float scale) {
    return bitmap_font_text_width(ui_bitmap_font(list), text, scale);
}

}  // namespace

void menu_text_centred(UiDrawList& list, float x_middle, float y, float scale, UiColor color, std::string_view text) {
    // Half a width can land between pixels: a middle of 100 and a width of 45 give 77.5, drawn at
    // 78.
    const float x = std::round(x_middle - text_width(list, text, scale) / 2);
    ui_draw_bitmap_text(list, x, std::round(y), scale, color, text, true);
}

float menu_draw_button(UiDrawList& list, const UiRect& rect, float scale, std::string_view label, bool highlighted,
                       bool enabled) {
    // Disabled is tested first, so a disabled button under the mouse never looks highlighted.
    const char* sprite = !enabled ? "widget/button_disabled" : highlighted ? "widget/button_highlighted" : "widget/button";
    if (!ui_draw_sprite_nine_slice(list, sprite, rect, scale, kButtonInsets, kMenuWhite)) {
        const float shade = !enabled ? 0.17f : highlighted ? 0.55f : 0.42f;
        // The black fill stays visible as a border one scaled pixel wide around the smaller grey
        // fill.
        ui_fill_rect(list, rect.x, rect.y, rect.width, rect.height, {0, 0, 0, 1});
        ui_fill_rect(list, rect.x + scale, rect.y + scale, rect.width - 2 * scale, rect.height - 2 * scale,
                     {shade, shade, shade, 1});
    }
    const float width = text_width(list, label, scale);
    // Glyphs count as 8 units high: a 40-pixel button at scale 2 puts its text (40 - 16) / 2 = 12
    // pixels below the top.
    const float y = std::round(rect.y + (rect.height - 8 * scale) / 2);
    ui_draw_bitmap_text(list, std::round(rect.x + (rect.width - width) / 2), y, scale, enabled ? kMenuWhite : kMenuGrey,
                        label, true);
    // The label is never shortened, so this can exceed rect.width.
    return width;
}

void menu_draw_text_field(UiDrawList& list, const UiRect& rect, float scale, std::string_view text, bool focused,
                          bool caret) {
    const char* sprite = focused ? "widget/text_field_highlighted" : "widget/text_field";
    if (!ui_draw_sprite_nine_slice(list, sprite, rect, scale, kThinInsets, kMenuWhite)) {
        ui_fill_rect(list, rect.x, rect.y, rect.width, rect.height, focused ? kMenuWhite : kMenuGrey);
        ui_fill_rect(list, rect.x + scale, rect.y + scale, rect.width - 2 * scale, rect.height - 2 * scale, {0, 0, 0, 1});
    }
    // Whole characters come off the front until the end of the text fits. A field shows
    // a few dozen characters at most, so a text read from a file that is far longer is
    // first cut to its last kilobyte, keeping the measuring short.
    const float room = rect.width - 10 * scale;
    if (text.size() > 1024) {
        // The cut may fall inside a UTF-8 character, so start moves past continuation bytes
        // (10xxxxxx) to the next character's first byte.
        size_t start = text.size() - 1024;
        while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
        text.remove_prefix(start);
    }
    while (!text.empty() && text_width(list, text, scale) >= room) text.remove_prefix(utf8_char_length(text, 0));
    // Text narrower than room leaves over 6 scaled pixels on the right for the gap and the caret.
    // With no room at all the text ends up empty.
    const float x = rect.x + 4 * scale;
    const float y = std::round(rect.y + (rect.height - 8 * scale) / 2);
    const float drawn = ui_draw_bitmap_text(list, x, y, scale, kMenuWhite, text, true);
    if (focused && caret) ui_draw_bitmap_text(list, x + drawn + scale, y, scale, kMenuWhite, "_", true);
}

void menu_draw_tooltip(UiDrawList& list, float mouse_x, float mouse_y, float scale, float window_width,
                       std::string_view line) {
    const float width = text_width(list, line, scale) + 8 * scale;
    const float height = 16 * scale;
    float x = mouse_x + 12 * scale;
    // Flips to the left of the mouse on overflow: at scale 2, mouse 380, width 100 and window 400,
    // 404 + 100 is too wide, so x becomes 380 - 24 - 100 = 256. The left edge stops at 0, so a
    // very long line still runs off the right.
    if (x + width > window_width) x = std::max(0.0f, mouse_x - 12 * scale - width);
    const float y = std::max(0.0f, mouse_y - 12 * scale);
    const UiRect box{x, y, width, height};
    if (!ui_draw_sprite_nine_slice(list, "tooltip/background", box, scale, kThinInsets, kMenuWhite)) {
        ui_fill_rect(list, x, y, width, height, {0.06f, 0, 0.06f, 0.94f});
    }
    (void)ui_draw_sprite_nine_slice(list, "tooltip/frame", box, scale, kThinInsets, kMenuWhite);
    ui_draw_bitmap_text(list, x + 4 * scale, y + 4 * scale, scale, kMenuWhite, line, true);
}
