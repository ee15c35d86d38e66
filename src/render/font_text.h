// Text in the world with the bitmap font: measuring a styled text and laying it out
// as textured quads on the font atlas, with the section-sign codes for colours and
// styles. No GL here: the world-text renderer uploads what this builds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/math.h"
#include "render/bitmap_font.h"

// Floats per text vertex: position (3), uv (2), RGBA (4).
inline constexpr size_t kTextVertexFloats = 9;

// The longest text laid out or measured, in characters: a longer run is cut there so
// one bad name or sign cannot fill the frame's lists with millions of quads.
inline constexpr size_t kWorldTextCharLimit = 4096;

// Where the glyphs lie in the atlas texture.
struct TextAtlasLayout {
    BitmapGlyphMap glyphs;
    std::vector<std::array<float, 2>> page_origins;  // texel position of each page, in page order
    float atlas_width = 4;
    float atlas_height = 4;
    std::array<float, 2> white_texel{1, 1};  // an opaque white texel, for solid quads
};

using Rgba = std::array<float, 4>;

// The code point's glyph, else the question mark's, else none.
std::optional<BitmapGlyph> font_glyph_lookup(const BitmapGlyphMap& glyphs, uint32_t code_point);

// The text's width in text units: codes take no room, bold adds one a glyph.
float font_measure_text(const BitmapGlyphMap& glyphs, std::string_view text);

// A measurement fed piece by piece: feeding a text in parts gives the width and state
// that measuring the joined text at once gives, so a line can grow word by word
// without measuring it again from its start.
struct FontMeasure {
    float width = 0;
    size_t taken = 0;  // characters so far; none after kWorldTextCharLimit counts
    bool bold = false;
    uint8_t code = 0;  // 0 plain text, 1 after a section sign, 2 inside a "#" colour
    uint8_t hex_taken = 0;
    uint8_t hex_digits = 0;
    bool hex_bad = false;
};
void font_measure_feed(const BitmapGlyphMap& glyphs, FontMeasure& measure, std::string_view text);

// One quad in text space through the transform into the list: corners top-left,
// top-right, bottom-left, bottom-right; texels (umin, vmin, umax, vmax).
struct QuadCorners {
    std::array<float, 2> top_left, top_right, bottom_left, bottom_right;
};
void world_quad_push(float atlas_width, float atlas_height, std::vector<float>& out, const Mat4& transform,
                     const QuadCorners& corners, const std::array<float, 4>& texels, const Rgba& colour);

struct TextLayoutContext {
    const TextAtlasLayout* atlas = nullptr;
    std::optional<Rgba> override_colour;  // every glyph in this colour when set
    Rgba base_colour{1, 1, 1, 1};
    std::array<float, 3> multiplier{1, 1, 1};
    float pen_y = 0;
    float pen_x = 0;  // moves as the text advances
    std::vector<float>* out = nullptr;
    Mat4 transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Appends the text's glyph, underline and strikethrough quads; the run starts with no
// code colour and every style off.
void font_layout_text_3d(std::string_view text, TextLayoutContext& context);
