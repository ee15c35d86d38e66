// Building the bitmap font from the game's font description: each bitmap provider
// names a page image and lays its code points out over it in rows of equal cells;
// the glyph of a code point is its cell with the width of its ink. The pages come
// back as sprites ("font/ascii" for minecraft:font/ascii.png) so that the atlas holds
// them beside the other interface sprites.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json.h"
#include "foundation/png.h"
#include "ui/bitmap_font.h"
#include "ui/sprite_atlas.h"

// Reads and decodes the page at "assets/minecraft/textures/{file}" (the provider's
// file with any "minecraft:" dropped); nothing when it is missing or does not decode.
using BitmapFontPageReader = std::function<std::optional<PngImage>(std::string_view path)>;

struct BitmapFontBuild {
    BitmapFontData font;            // page_names[i] names pages[i]
    std::vector<GuiSprite> pages;
};

// Glyph pages are addressed by an 8-bit index.
inline constexpr size_t kBitmapFontMaxPages = 256;

// "font/" and the part of the file name after its first "font/", without ".png".
std::string bitmap_font_page_name(std::string_view file);

// The ink width of the cell at (x, y): one more than the rightmost column holding a
// pixel with non-zero alpha, or 0. The cell must lie inside the image.
uint32_t bitmap_font_ink_width(const PngImage& page, uint32_t x, uint32_t y, uint32_t cell_width,
                               uint32_t cell_height);

// The font of a parsed description. Providers are read in order and the first one to
// define a code point keeps it. A provider is skipped when it is no bitmap provider,
// its page does not read, it has no rows or an empty first row, or its cells come out
// empty or wider or taller than 255 pixels (the glyph's sizes are bytes); a cell that
// a longer row puts past the page's right edge is left out; at most 256 pages are
// read. U+0020 always ends up with a glyph (advance 4).
BitmapFontBuild bitmap_font_build(const JsonValue& description, const BitmapFontPageReader& read_page);

// The same from the description's text; nothing at all when it does not parse.
BitmapFontBuild bitmap_font_build_from_text(std::string_view description, const BitmapFontPageReader& read_page);
