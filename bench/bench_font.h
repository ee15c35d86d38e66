// A bitmap font of the printable ASCII characters on one page ("font/ascii"), glyphs
// 3 to 6 wide with advances 4 to 7, so text lays out with the widths real text has.
#pragma once

#include <cstdint>

#include "ui/bitmap_text.h"

inline BitmapFontData bench_ascii_font() {
    BitmapFontData data;
    data.page_names = {"font/ascii"};
    for (uint32_t c = 32; c < 127; ++c) {
        BitmapGlyph g;
        g.u = static_cast<uint16_t>((c % 16) * 8);
        g.v = static_cast<uint16_t>((c / 16) * 8);
        g.width = c == ' ' ? 0 : static_cast<uint8_t>(3 + c % 4);
        g.height = 8;
        g.advance = static_cast<float>(4 + c % 4);
        data.glyphs[c] = g;
    }
    return data;
}
