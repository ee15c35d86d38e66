/*
 * Draws an open book and tells which control a press hits. Drawing and hit testing take their
 * boxes from the same helpers, so a layout change there moves picture and press area together. The
 * book is the item in slot 0 and the wanted page is the first entry of the screen's data;
 * book_page_shown limits that number to the pages present, and the other functions go through it.
 * Layout and mouse stay in GUI pixels, and the scale is applied only in the draw calls.
 */
#include "hud/book_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/formatting_codes.h"
#include "foundation/lang.h"
#include "base/utf8.h"
#include "hud/widgets.h"
#include "ui/bitmap_font.h"
#include "ui/bitmap_text.h"
#include "ui/primitives.h"
#include "ui/text_wrap.h"

namespace {

constexpr UiColor kInk{0, 0, 0, 1};
constexpr float kPageWidth = 114;
constexpr float kArrowY = 159, kArrowWidth = 23, kArrowHeight = 13;
constexpr float kButtonY = 196, kButtonHeight = 20;
// Fourteen lines never need more of a page than this; a huge page is cut before it is
// wrapped so that a frame stays short.
constexpr size_t kPageBytesWrapped = 16384;

struct BookButtonBox {
    BookPress press = BookPress::None;
    float x = 0, width = 0;
};

// Rounded down so the book starts on a whole GUI pixel: a width of 427 gives 117, not 117.5.
float book_left(float gui_width) { return std::floor((gui_width - 192) / 2); }

// The right and bottom edges lie outside, so two boxes that touch never both claim a point.
bool book_inside(float x, float y, float left, float top, float width, float height) {
    return x >= left && x < left + width && y >= top && y < top + height;
}

// The row of buttons under the book: "Done" alone for a book from the hand and for
// players who may not take it, else "Done" beside "Take Book".
std::vector<BookButtonBox> bottom_buttons(const ContainerScreen& screen, uint8_t game_mode, float gui_width) {
    if (screen.container_id < 0 || game_mode == 2 || game_mode == 3)
        return {{BookPress::Done, std::floor((gui_width - 200) / 2), 200}};
    // At a GUI width of 320, "Done" covers 60 to 158 and "Take Book" 162 to 260, leaving a gap of
    // 4.
    const float half = std::floor(gui_width / 2);
    return {{BookPress::Done, half - 100, 98}, {BookPress::TakeBook, half + 2, 98}};
}

struct PageArrow {
    BookPress press;
    float x;
    std::string_view sprite;
};

std::vector<PageArrow> page_arrows(const BookPage& shown, float x0) {
    std::vector<PageArrow> arrows;
    if (shown.page > 0) arrows.push_back({BookPress::Back, x0 + 43, "widget/page_backward"});
    // Written as page + 1 < pages because pages is unsigned: pages - 1 would wrap round for a book
    // without pages.
    if (shown.page + 1 < shown.pages) arrows.push_back({BookPress::Forward, x0 + 116, "widget/page_forward"});
    return arrows;
}

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty.
std::string replace_every(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Cuts to at most the given number of bytes without splitting a character: with a limit of 4, two
// one-byte characters followed by a three-byte one keep only the first two. The result is a view
// into text and lives no longer than it.
std::string_view cut_at_char(std::string_view text, size_t most) {
    if (text.size() <= most) return text;
    size_t end = 0;
    while (end < text.size()) {
        const size_t next = end + utf8_char_length(text, end);
        if (next > most) break;
        end = next;
    }
    return text.substr(0, end);
}

}  // namespace

BookPage book_page_shown(const ContainerScreen& screen) {
    BookPage shown;
    if (!screen.slots.empty() && !screen.slots[0].empty) shown.pages = screen.slots[0].book_pages.size();
    const int32_t wanted = screen.data.empty() ? 0 : std::max(screen.data[0], 0);
    // A book without pages gives page 0 of 0, the one case where page is not below pages.
    shown.page = std::min(static_cast<size_t>(wanted), shown.pages == 0 ? 0 : shown.pages - 1);
    return shown;
}

std::vector<std::string> book_page_lines(const UiDrawList& list, const ContainerScreen& screen) {
    const BookPage shown = book_page_shown(screen);
    // Also guards the access to slot 0 below, since pages is above 0 only when that slot exists
    // and is filled.
    if (shown.page >= shown.pages) return {};
    const std::string_view page = cut_at_char(screen.slots[0].book_pages[shown.page], kPageBytesWrapped);
    std::vector<std::string> lines = ui_wrap_text(ui_bitmap_font(list), page, 1.0f, kPageWidth);
    if (lines.size() > kBookLinesShown) lines.resize(kBookLinesShown);
    std::string carried;
    for (std::string& line : lines) {
        // The carried codes go in before the line is scanned, so a code set on the first line
        // still reaches the third through a second line that has none.
        line.insert(0, carried);
        carried = font_last_format_codes(line);
    }
    return lines;
}

BookPress book_press_at(const ContainerScreen& screen, uint8_t game_mode, float gui_width, float x, float y) {
    // Arrows span y 159 to 172 and the buttons 196 to 216, so the order of the two loops does not
    // affect the result.
    for (const PageArrow& arrow : page_arrows(book_page_shown(screen), book_left(gui_width)))
        if (book_inside(x, y, arrow.x, kArrowY, kArrowWidth, kArrowHeight)) return arrow.press;
    for (const BookButtonBox& box : bottom_buttons(screen, game_mode, gui_width))
        if (book_inside(x, y, box.x, kButtonY, box.width, kButtonHeight)) return box.press;
    return BookPress::None;
}

void book_turn_page(ContainerScreen& screen, int32_t delta) {
    if (screen.data.empty()) return;
    // From the page shown, so that a page number past the end turns back at once.
    const int64_t page = static_cast<int64_t>(book_page_shown(screen).page) + delta;
    // Only the type's limits are applied here; the page count is applied on reading. In a book of
    // 5 pages, a turn forward from page 4 stores 5 and still shows 4, and the next turn back
    // stores 3.
    screen.data[0] = static_cast<int32_t>(std::clamp<int64_t>(page, 0, std::numeric_limits<int32_t>::max()));
}

void book_view_draw(const ContainerScreen& screen, UiDrawList& list, uint8_t game_mode, float scale, float gui_width,
                    float mouse_x, float mouse_y) {
    const float s = scale, x0 = book_left(gui_width);
    ui_draw_sprite_region(list, "book", UiRect{0, 0, 192, 192}, UiRect{x0 * s, 2 * s, 192 * s, 192 * s}, UiColor{});

    const BookPage shown = book_page_shown(screen);
    std::string indicator = lang_lookup("book.pageIndicator").value_or("Page %1$s of %2$s");
    indicator = replace_every(std::move(indicator), "%1$s", std::to_string(shown.page + 1));
    // An empty book reads as page 1 of 1.
    indicator = replace_every(std::move(indicator), "%2$s", std::to_string(std::max<size_t>(shown.pages, 1)));
    const float indicator_width = bitmap_font_text_width(ui_bitmap_font(list), indicator, 1.0f);
    // Right-aligned: the text ends 148 pixels from the book's left edge whatever its length.
    ui_draw_bitmap_text(list, (x0 + 148 - indicator_width) * s, 18 * s, s, kInk, indicator, false);

    const std::vector<std::string> lines = book_page_lines(list, screen);
    // Lines are 9 pixels apart from y 32, so the full fourteen end at 158, just above the arrows
    // at 159. Changing the line count or spacing has to respect that.
    for (size_t k = 0; k < lines.size(); ++k)
        ui_draw_bitmap_text(list, (x0 + 36) * s, (32 + 9 * static_cast<float>(k)) * s, s, kInk, lines[k], false);

    for (const PageArrow& arrow : page_arrows(shown, x0)) {
        const bool lit = book_inside(mouse_x, mouse_y, arrow.x, kArrowY, kArrowWidth, kArrowHeight);
        const std::string sprite = std::string(arrow.sprite) + (lit ? "_highlighted" : "");
        ui_draw_sprite_region(list, sprite, UiRect{0, 0, kArrowWidth, kArrowHeight},
                              UiRect{arrow.x * s, kArrowY * s, kArrowWidth * s, kArrowHeight * s}, UiColor{});
    }
    for (const BookButtonBox& box : bottom_buttons(screen, game_mode, gui_width)) {
        const std::string text = box.press == BookPress::Done ? lang_lookup("gui.done").value_or("Done")
                                                              : lang_lookup("lectern.take_book").value_or("Take Book");
        const bool lit = book_inside(mouse_x, mouse_y, box.x, kButtonY, box.width, kButtonHeight);
        ui_draw_button(list, UiRect{box.x * s, kButtonY * s, box.width * s, kButtonHeight * s}, s, text, lit, true);
    }
}
