// The menus' widgets in the game's own sprites: buttons, text fields and the tooltip,
// each falling back to plain fills when the sprite is missing so a menu never
// disappears with its resource pack.
#pragma once

#include <string_view>

#include "ui/draw_list.h"

// White, grey for labels and disabled texts, and the hint grey, as colours of the menus.
inline constexpr UiColor kMenuWhite{1, 1, 1, 1};
inline constexpr UiColor kMenuGrey{0xA0 / 255.0f, 0xA0 / 255.0f, 0xA0 / 255.0f, 1};
inline constexpr UiColor kMenuHintGrey{0x80 / 255.0f, 0x80 / 255.0f, 0x80 / 255.0f, 1};

// The button with its label centred; returns the label's width.
float menu_draw_button(UiDrawList& list, const UiRect& rect, float scale, std::string_view label, bool highlighted,
                       bool enabled);

// The field with the end of its text visible, and the caret after it when asked.
void menu_draw_text_field(UiDrawList& list, const UiRect& rect, float scale, std::string_view text, bool focused,
                          bool caret);

// One line of tooltip beside the mouse, kept inside the window's width.
void menu_draw_tooltip(UiDrawList& list, float mouse_x, float mouse_y, float scale, float window_width,
                       std::string_view line);

// The text centred on x, its left edge on a whole pixel.
void menu_text_centred(UiDrawList& list, float x_middle, float y, float scale, UiColor color, std::string_view text);
