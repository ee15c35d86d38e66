// Minecraft's bitmap font as data: glyphs by code point, each a rectangle on one of
// the font's page images. The interface draws it on the screen and the world view in
// the world, so the records live below both.
#pragma once

#include <cstdint>
#include <unordered_map>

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
