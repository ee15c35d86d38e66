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

struct BitmapGlyph {
    float scale = 1;     // screen pixels per texel at text scale 1
    float y_offset = 0;  // provider ascent - 7: the glyph's top is this far above y
    float advance = 0;   // in font pixels
    uint16_t u = 0;      // top-left texel on the page
    uint16_t v = 0;
    uint8_t page = 0;
    uint8_t width = 0;  // 0 draws nothing but still advances
    uint8_t height = 0;
};

using BitmapGlyphMap = std::unordered_map<uint32_t, BitmapGlyph>;

struct BitmapFont {
    BitmapGlyphMap glyphs;
};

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
