/*
 * Looks up glyphs and measures styled text. The measuring walk follows the drawing walk in
 * bitmap_text.cpp: same section codes, same glyph fallback, same extra unit for bold. Change both
 * together, or measured and drawn widths drift apart.
 */
#include "ui/bitmap_font.h"

#include <algorithm>

#include "base/utf8.h"
#include "foundation/formatting_codes.h"
#include "ui/section_codes.h"

std::optional<BitmapGlyph> bitmap_font_glyph(const BitmapFont& font, uint32_t code_point) {
    auto found = font.glyphs.find(code_point);
    if (found == font.glyphs.end()) found = font.glyphs.find(U'?');
    if (found == font.glyphs.end()) return std::nullopt;
    return found->second;
}

float bitmap_font_text_width(const BitmapFont& font, std::string_view text, float scale) {
    if (font.glyphs.empty())
        return scale * 6.0f * static_cast<float>(utf8_char_count(strip_formatting_codes(text)));
    bool bold = false;
    float sum = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (is_section_sign_at(text, i)) {
            const SectionCode code = read_section_code(text, i);
            i = code.next;
            if (code.kind == SectionCodeKind::Style && code.style == 'l') bold = true;
            if (code.kind == SectionCodeKind::Colour || code.kind == SectionCodeKind::Reset) bold = false;
            continue;
        }
        const Utf8Char c = utf8_decode(text, i);
        i += c.length;
        if (const std::optional<BitmapGlyph> g = bitmap_font_glyph(font, c.code_point))
            sum += g->advance + (bold ? 1.0f : 0.0f);
    }
    // An advance includes the gap after its glyph, and the last gap is not part of the text. Two
    // glyphs of advance 6 at scale 2 measure 2 * (12 - 1) = 22; the maximum keeps empty text at 0.
    return scale * std::max(sum - 1.0f, 0.0f);
}

const BitmapFont& bitmap_font_empty() {
    static const BitmapFont empty;
    return empty;
}
