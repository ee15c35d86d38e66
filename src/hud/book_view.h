// A book open on the screen, from a lectern or from the player's hand: its page with
// the page number, the page-turn arrows and the "Done" and "Take Book" buttons.
// Positions are GUI pixels from the screen's top-left corner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hud/container_screen.h"
#include "ui/draw_list.h"

inline constexpr size_t kBookLinesShown = 14;

struct BookPage {
    size_t page = 0;   // the page shown, from 0
    size_t pages = 0;  // how many the book has
};
BookPage book_page_shown(const ContainerScreen& screen);

// The page's lines as drawn, at most 14; each carries the formatting codes still in
// force from the line before it.
std::vector<std::string> book_page_lines(const UiDrawList& list, const ContainerScreen& screen);

enum class BookPress { None, Back, Forward, TakeBook, Done };

// What a left press at the GUI point does; game_mode as the server set it (adventure
// and spectator players cannot take the book).
BookPress book_press_at(const ContainerScreen& screen, uint8_t game_mode, float gui_width, float x, float y);

// The page the screen shows after a turn by delta pages (for a book from the hand,
// where the client keeps the page itself).
void book_turn_page(ContainerScreen& screen, int32_t delta);

void book_view_draw(const ContainerScreen& screen, UiDrawList& list, uint8_t game_mode, float scale, float gui_width,
                    float mouse_x, float mouse_y);
