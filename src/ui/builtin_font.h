// The built-in 5x7 font: 62 glyphs (digits, capitals, punctuation and a solid block)
// drawn into the top rows of every sprite atlas, so text can be shown before the
// game's own font is loaded, and so every solid fill has an opaque white patch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

inline constexpr int kBuiltinGlyphCount = 62;
inline constexpr int kBuiltinGlyphRows = 7;
inline constexpr int kBuiltinGlyphColumns = 5;

// The white patch inside the solid glyph (U+007F) that every kind-0 fill samples.
inline constexpr float kSolidLeft = 105, kSolidTop = 25, kSolidRight = 108, kSolidBottom = 30;

struct BuiltinGlyph {
    char32_t character;
    uint8_t rows[kBuiltinGlyphRows];  // bit 0x10 is the leftmost column
};

extern const BuiltinGlyph kBuiltinGlyphs[kBuiltinGlyphCount];

// The glyph index of a character (lower-case ASCII letters as capitals), if any.
std::optional<int> builtin_glyph_index(char32_t c);

// The top-left corner of glyph i's 8x8 cell in the atlas.
inline int builtin_cell_x(int i) { return (i % 16) * 8; }
inline int builtin_cell_y(int i) { return (i / 16) * 8; }

// Sets the glyphs' texels to opaque white in an RGBA atlas of the given side.
void builtin_font_draw(uint8_t* pixels, uint64_t side);
