// Sign text: each side of a sign that carries text becomes four lines of world text,
// cut to the sign's width and placed on its board, in the dye colour the player gave
// it, glowing or lit by the block's light.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "render/bitmap_font.h"

// The dye's text colour as 0xRRGGBB; black for a name not in the table.
uint32_t sign_dye_colour(std::string_view name);

// The line cut before the first character that would make it wider than max_width
// font units; colour codes take no room and bold adds one to every glyph.
std::string sign_line_cut(const BitmapGlyphMap* glyphs, std::string_view line, float max_width);
