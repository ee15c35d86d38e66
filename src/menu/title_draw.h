// Draws the title menu's current screen into the interface's draw list: the screen's
// own texts, panels and fields, then its buttons with the list rows, then the one
// tooltip. The backdrop and the veil under it are the frame loop's. Reads the menu only.
#pragma once

#include <cstdint>

#include "menu/title_menu.h"
#include "ui/draw_list.h"

// Where the frame stands: the monotonic time (the dots, the caret, the splash pulse and
// the ping animation count from the menu's start) and the wall clock in milliseconds
// (how long ago a world was played).
struct TitleDrawClock {
    uint64_t now_nanos = 0;
    uint64_t unix_millis = 0;
};

// The bottom line's left text, with the game version filled in.
std::string title_version_line();

void title_menu_draw(const TitleMenu& menu, UiDrawList& list, uint32_t width, uint32_t height, float mouse_x,
                     float mouse_y, const TitleDrawClock& clock);
