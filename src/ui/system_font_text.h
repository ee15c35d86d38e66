// Interface text in the system faces: glyphs rasterized once per face and half-pixel
// size into the draw list's text atlas, then drawn as quads of vertex kind 3. Without
// a regular face the text goes to the game's bitmap font. No kerning is applied; a
// text is one line in one colour.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/draw_list.h"
#include "ui/system_fonts.h"

// Twice the pixel size, rounded half away from zero, clamped to 4 … 400.
uint16_t ui_text_size_key(float size);

// The glyph from the cache, or rasterized and put into the atlas. Nothing when it is
// missing (no face, no glyph and no "?", a damaged outline, a bitmap too large);
// missing glyphs are not cached.
std::optional<UiGlyph> ui_text_glyph_from(UiTextAtlas& atlas, const SystemFonts& fonts, uint8_t face,
                                          uint32_t code_point, float size);
std::optional<UiGlyph> ui_text_glyph(UiTextAtlas& atlas, uint8_t face, uint32_t code_point, float size);

// The glyph's quad with its left edge at left and its top edge at top.
void ui_push_glyph_quad(UiDrawList& list, const UiGlyph& glyph, float left, float top, UiColor color);

// One line whose ascender line lies at y; returns the distance the pen moved.
float ui_draw_text_with(UiDrawList& list, const SystemFonts& fonts, float x, float y, float size, uint8_t face,
                        UiColor color, std::string_view text);
float ui_draw_text(UiDrawList& list, float x, float y, float size, uint8_t face, UiColor color, std::string_view text);

float ui_text_width_with(UiDrawList& list, const SystemFonts& fonts, float size, uint8_t face, std::string_view text);
float ui_text_width(UiDrawList& list, float size, uint8_t face, std::string_view text);
