// Minecraft's bitmap font as the interface uses it: glyphs by code point, each on one
// of the font's page images, and the width of a styled text in it. The pages
// themselves travel as sprites of the sprite atlas; see bitmap_text.h for drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "render/bitmap_font.h"

// What the boot hands over: the page sprites' names in page order, and the glyphs.
struct BitmapFontData {
    std::vector<std::string> page_names;
    BitmapGlyphMap glyphs;
};

// The code point's glyph, else the question mark's, else none.
std::optional<BitmapGlyph> bitmap_font_glyph(const BitmapFont& font, uint32_t code_point);

// Width in pixels at the scale; formatting codes take no room, bold adds a pixel a
// glyph. A font without glyphs measures as the 5x7 fallback draws: 6 a character.
float bitmap_font_text_width(const BitmapFont& font, std::string_view text, float scale);

// The font to measure with when a list has none installed.
const BitmapFont& bitmap_font_empty();
