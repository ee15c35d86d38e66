/*
 * Paints the chat in GUI units and multiplies by the scale at the last step, in the fill and text
 * helpers. For an open chat, one LineGeometry is computed per drawing from the line and its
 * cursor; text, selection, cursor, completion and the rows above take their horizontal places from
 * it, so they scroll together. The command colouring is made for the whole line first and then cut
 * to the scrolled part. Later calls paint over earlier ones, so the order in chat_screen_draw is
 * the stacking order.
 */
#include "hud/chat_screen.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/utf8.h"
#include "foundation/lang.h"
#include "hud/chat_suggestions.h"
#include "hud/gui_scale.h"
#include "hud/widgets.h"
#include "ui/bitmap_text.h"
#include "ui/primitives.h"

namespace {

constexpr UiColor kBoxColour{0, 0, 0, 0.5f};
constexpr UiColor kInputColour{0.878f, 0.878f, 0.878f, 1};
constexpr UiColor kSelectionColour{0, 0, 1, 0.5f};
constexpr UiColor kGhostColour{0.502f, 0.502f, 0.502f, 1};
constexpr UiColor kCursorBarColour{0.816f, 0.816f, 0.816f, 1};
constexpr UiColor kListBoxColour{0, 0, 0, 0.816f};
constexpr UiColor kSelectedColour{1, 1, 0, 1};
constexpr UiColor kItemColour{0.667f, 0.667f, 0.667f, 1};
constexpr UiColor kUnknownColour{1, 0.333f, 0.333f, 1};
constexpr UiColor kDotColour{1, 1, 1, 1};
constexpr const char* kSection = "\xC2\xA7";

// The input line's characters by byte offset: offsets[p] starts character p.
struct LineGeometry {
    // A view into the input's text: the geometry holds for one drawing and must not be used after
    // an edit.
    std::string_view text;
    // Has one more entry than there are characters, the text's byte size, so that the end is a
    // position too: "aé" gives 0, 1, 3 and a count of 2.
    std::vector<size_t> offsets;
    size_t first = 0;  // the first character shown after the sideways scroll
    const BitmapFont* font = nullptr;

    size_t count() const { return offsets.size() - 1; }
    float width_of(size_t from, size_t to) const {
        return bitmap_font_text_width(*font, text.substr(offsets[from], offsets[to] - offsets[from]), 1.0f);
    }
    // The left edge of character p in the box.
    float x(size_t p) const {
        // Positions scrolled out on the left fall on the text margin at 4, and positions past the
        // end on the line's end. With first = 5, character 3 lies at 4, and a stretch of width 12
        // ends at 4 + 12 + 1 = 17.
        const size_t end = std::min(std::max(p, first), count());
        return end <= first ? 4.0f : 4.0f + width_of(first, end) + 1.0f;
    }
};

LineGeometry geometry_of(const ChatInput& input, const BitmapFont& font, float box_width) {
    LineGeometry g;
    g.text = input.text;
    g.font = &font;
    for (size_t i = 0; i < input.text.size(); i += utf8_char_length(input.text, i)) g.offsets.push_back(i);
    g.offsets.push_back(input.text.size());
    const size_t cursor = std::min(input.cursor, g.count());
    // Stays at the cursor when not even the one character before it fits, or when the cursor is at
    // 0.
    g.first = cursor;
    // The smallest start from which everything up to the cursor fits, so the line scrolls no
    // further than it has to. No scroll position is kept between drawings; it follows from the
    // text, the cursor and the width.
    for (size_t v = 0; v < cursor; ++v) {
        if (g.width_of(v, cursor) + 1 <= box_width) {
            g.first = v;
            break;
        }
    }
    return g;
}

// Drops the first `skip` visible characters of a coloured text and keeps the colour in
// force for the first one left.
std::string drop_visible(std::string_view coloured, size_t skip) {
    // Keeping just the last code is enough because chat_command_display puts a single code before
    // each part. From "§r/§eab", skipping 2 leaves "§eb"; skipping 1 leaves "§r§eab", where the
    // later code wins.
    std::string carried;
    size_t i = 0, dropped = 0;
    while (i < coloured.size() && dropped < skip) {
        if (coloured.substr(i).starts_with(kSection) && i + 2 < coloured.size()) {
            // The sign takes two bytes and the code after it is one character of any UTF-8 length,
            // as a span's colour is appended as a code point. Codes do not count as dropped
            // characters.
            const size_t code_end = i + 2 + utf8_char_length(coloured, i + 2);
            carried = std::string(coloured.substr(i, code_end - i));
            i = code_end;
            continue;
        }
        i += utf8_char_length(coloured, i);
        ++dropped;
    }
    return carried + std::string(coloured.substr(i));
}

void fill(UiDrawList& list, float k, float left, float top, float right, float bottom, UiColor colour) {
    ui_fill_rect(list, left * k, top * k, (right - left) * k, (bottom - top) * k, colour);
}

void text_at(UiDrawList& list, float k, float x, float y, UiColor colour, std::string_view text) {
    ui_draw_bitmap_text(list, x * k, y * k, k, colour, text, true);
}

float row_width(const BitmapFont& font, std::string_view text) {
    return text.empty() ? 0.0f : bitmap_font_text_width(font, text, 1.0f) + 1.0f;
}

void suggestion_list(UiDrawList& list, const ChatScreenView& view, const ChatSuggestions& s, const LineGeometry& g) {
    const float k = view.scale, h = view.height;
    const BitmapFont& font = *g.font;
    float widest = 0;
    for (const std::string& item : s.items) widest = std::max(widest, row_width(font, item));
    const size_t shown = std::min(s.items.size(), kChatSuggestionWindow);
    // The box stands on h - 15, just above the input box, and grows upward by 12 per item: with h
    // = 240 and 3 items it starts at 189.
    const float top = h - 15 - 12 * static_cast<float>(shown);
    const float start_x = g.x(std::clamp(s.start, g.first, g.count()));
    // The list begins under the part it would replace, but moves left to keep 4 units free at the
    // right edge. A list wider than the screen starts at 0 rather than left of it.
    const float left = std::min(std::max(view.width - 4 - widest, 0.0f), std::max(start_x, 0.0f));
    fill(list, k, left - 1, top, left + 1 + widest, h - 15, kListBoxColour);
    for (size_t i = 0; i < shown && s.window_start + i < s.items.size(); ++i) {
        const size_t index = s.window_start + i;
        text_at(list, k, left, top + 12 * static_cast<float>(i) + 2, index == s.selected ? kSelectedColour : kItemColour,
                s.items[index]);
    }
    const bool above = s.window_start > 0, below = s.window_start + shown < s.items.size();
    // A dotted edge shows that more items lie above or below the window. The dots sit on every
    // second unit of the left half.
    for (int dot = 0; static_cast<float>(dot) < std::trunc(widest / 2); dot += 2) {
        const float x = left + static_cast<float>(dot);
        if (above) fill(list, k, x, top - 1, x + 1, top, kDotColour);
        if (below) fill(list, k, x, h - 15, x + 1, h - 14, kDotColour);
    }
}

void message_rows(UiDrawList& list, const ChatScreenView& view, const ChatInput& input, const LineGeometry& g) {
    const float k = view.scale, h = view.height;
    std::vector<std::string> rows;
    UiColor colour = kItemColour;
    float x = 4;
    if (input.parse.error_in_name) {
        rows.push_back(lang_lookup("command.unknown.command").value_or("Unknown or incomplete command, see below for error"));
        colour = kUnknownColour;
    } else {
        rows = input.parse.hints;
        // Usage rows line up with the argument they describe, while the error row stays at the
        // margin.
        x = g.x(std::clamp(input.parse.hint_at, g.first, g.count()));
    }
    float widest = 0;
    for (const std::string& row : rows) widest = std::max(widest, row_width(*g.font, row));
    // The first row is the lowest, from h - 27 to h - 15, and later ones stack above it; rows past
    // the tenth are not drawn.
    for (size_t l = 0; l < rows.size() && l < 10; ++l) {
        const float lf = static_cast<float>(l);
        fill(list, k, x - 1, h - 27 - 12 * lf, x + 1 + widest, h - 15 - 12 * lf, kListBoxColour);
        text_at(list, k, x, h - 25 - 12 * lf, colour, rows[l]);
    }
}

void bed_button(UiDrawList& list, const ChatScreenView& view) {
    const UiRect r = chat_bed_button(view.width, view.height);
    const float k = view.scale;
    // The mouse comes in window pixels and the button in GUI units, so the mouse is converted
    // before comparing.
    const float mx = view.mouse_x / k, my = view.mouse_y / k;
    const bool hovered = mx >= r.x && mx < r.x + r.width && my >= r.y && my < r.y + r.height;
    ui_draw_button(list, {r.x * k, r.y * k, r.width * k, r.height * k}, k, chat_bed_button_label(), hovered, true);
}

}  // namespace

std::string chat_command_display(const ChatInput& input) {
    const CommandParseResult& parse = input.parse;
    if (!input.text.starts_with('/') || (!parse.error_at && parse.spans.empty())) return input.text;
    std::vector<size_t> offsets;
    for (size_t i = 0; i < input.text.size(); i += utf8_char_length(input.text, i)) offsets.push_back(i);
    offsets.push_back(input.text.size());
    const size_t n = offsets.size() - 1;
    auto part = [&](size_t from, size_t to) {
        // A span may reach past the line; both ends are brought inside it before they index the
        // offsets.
        from = std::min(from, n);
        to = std::clamp(to, from, n);
        return std::string_view(input.text).substr(offsets[from], offsets[to] - offsets[from]);
    };
    std::string out;
    // The characters written so far. "/tp a b" with a span 4..5 of colour b and an error at 6
    // becomes "§r/tp §ba§r §cb": gaps get a reset so that the span before does not colour them.
    size_t s = 0;
    for (const CommandSpan& span : parse.spans) {
        if (s < span.start) {
            out += kSection + std::string("r");
            out += part(s, span.start);
        }
        if (span.end > span.start) {
            out += kSection;
            if (span.colour == kCommandSpanNoColour) {
                out += 'r';
            } else {
                utf8_append(out, span.colour);
            }
            out += part(span.start, span.end);
        }
        s = std::max(s, span.end);
    }
    if (parse.error_at) {
        const size_t e = *parse.error_at;
        if (s < e) {
            out += kSection + std::string("r");
            out += part(s, e);
        }
        // An error inside a span already written reddens just what follows that span, and an error
        // at the line's end adds no red part.
        if (std::max(s, e) < n) {
            out += kSection + std::string("c");
            out += part(std::max(s, e), n);
        }
    } else if (s < n) {
        out += kSection + std::string("r");
        out += part(s, n);
    }
    return out;
}

UiRect chat_bed_button(float width, float height) { return {std::floor(width / 2) - 100, height - 40, 200, 20}; }

std::string chat_bed_button_label() { return lang_lookup("multiplayer.stopSleeping").value_or("Uit bed stappen"); }

void chat_screen_draw(ChatState& chat, UiDrawList& list, const ChatScreenView& view) {
    const float k = view.scale, w = view.width, h = view.height;
    chat_lines_draw(chat, list, k, h, view.now);
    if (!chat.open) return;
    const ChatInput& input = chat.input;
    const LineGeometry g = geometry_of(input, ui_bitmap_font(list), w - 8);
    const size_t n = g.count();
    const size_t cursor = std::min(input.cursor, n), anchor = std::min(input.anchor, n);
    fill(list, k, 2, h - 14, w - 2, h - 2, kBoxColour);
    // Coloured before it is cut, so the first character in view keeps the colour of a span that
    // began further left.
    const std::string display = drop_visible(chat_command_display(input), g.first);
    if (cursor != anchor)
        fill(list, k, g.x(std::min(cursor, anchor)), h - 13, g.x(std::max(cursor, anchor)), h - 3, kSelectionColour);
    text_at(list, k, 4, h - 12, kInputColour, display);
    const std::optional<std::string> ghost = chat_suggestion_ghost_text(input);
    if (ghost) text_at(list, k, g.x(n), h - 12, kGhostColour, *ghost);
    const uint64_t since = view.now > view.clock_origin ? view.now - view.clock_origin : 0;
    // Shown for 300 ms and hidden for 300 ms: 200 ms gives 0 and shows it, 400 ms gives 1 and
    // hides it.
    if ((since / 300'000'000) % 2 == 0) {
        // The underscore needs free space after the line; inside the text, or with a grey
        // completion there, a thin bar goes before the character instead.
        if (cursor == n && !ghost) {
            text_at(list, k, g.x(cursor), h - 12, kInputColour, "_");
        } else {
            fill(list, k, g.x(cursor) - 1, h - 13, g.x(cursor), h - 3, kCursorBarColour);
        }
    }
    // The list and the rows use the same space above the box, so the list takes the place of the
    // rows.
    if (input.suggestions) {
        suggestion_list(list, view, *input.suggestions, g);
    } else if (input.text.starts_with('/')) {
        message_rows(list, view, input, g);
    }
    if (chat.bed_mode) bed_button(list, view);
}

std::optional<std::string> chat_line_at(const ChatState& chat, uint32_t width, uint32_t height, uint8_t gui_scale,
                                        float mouse_x, float mouse_y) {
    const float k = static_cast<float>(gui_scale_rule(width, height, gui_scale));
    return chat_line_at_gui(chat, mouse_x / k, mouse_y / k);
}
