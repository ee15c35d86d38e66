// Interface text in the game's bitmap font, drawn as kind-0 quads from the font pages
// in the sprite atlas, with section-sign colours and styles and a drop shadow; and the
// built-in 5x7 font that stands in while no bitmap font is installed.
#pragma once

#include <string_view>

#include "ui/draw_list.h"

// Installs the font: each page's position in the atlas, and the glyphs when every page
// is there. With a page missing the list keeps the font it had, so its text falls back
// to the 5x7 font when it had none.
void ui_set_bitmap_font(UiDrawList& list, const BitmapFontData& data);

// The text with its shadow (one scale unit down and right, at a quarter of the colour)
// under it when asked; returns the width of the text.
float ui_draw_bitmap_text(UiDrawList& list, float x, float y, float scale, UiColor color, std::string_view text,
                          bool shadow);

// One pass of styled text; a shadow pass darkens every colour to a quarter. Returns its
// width, never below 0.
float ui_draw_bitmap_text_run(UiDrawList& list, float x, float y, float scale, UiColor color, std::string_view text,
                              bool shadow);

// The 5x7 font: 6 scale units a character, with its own shadow; lower-case ASCII
// letters are drawn as capitals and characters it lacks leave a gap. The opacity fades
// glyph and shadow together, so fading text falls back with its fade.
void ui_draw_builtin_text(UiDrawList& list, float x, float y, float scale, float r, float g, float b,
                          std::string_view text, float a = 1.0f);
