// Text display layout on any input: any bytes as the text (broken UTF-8, codes cut
// short, "#" colours running over spaces and line feeds) at any line width. Never
// crashes, every line's running width equals measuring the line whole, and there are
// never more lines than words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render/display_entities.h"

namespace {

void holds(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

int display_text_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    int32_t width = 0;
    std::memcpy(&width, data, 4);
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
    BitmapGlyphMap font;
    for (uint32_t c = 32; c < 127; ++c) font[c] = BitmapGlyph{1, 0, float(c % 7 + 1), 0, 0, 0, 5, 8};
    const std::vector<TextDisplayLine> lines = text_display_layout(font, text, width);
    size_t words = 1;
    for (char c : text) words += (c == ' ' || c == '\n') ? 1 : 0;
    holds(!lines.empty() && lines.size() <= words);
    for (const TextDisplayLine& line : lines) holds(line.width == font_measure_text(font, line.text));
    return 0;
}
