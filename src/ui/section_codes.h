// Reading section-sign formatting codes the way the interface's text drawing does:
// a section sign and the character after it, or '#' and up to six characters that
// make an RGB colour when they are a hexadecimal number. Texts are walked by
// characters, never bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class SectionCodeKind {
    Colour,     // 0-9, a-f or a valid '#' colour: `rgb` holds it
    Style,      // k, l, m, n or o: `style` holds the lower-case letter
    Reset,      // r
    Ignored,    // anything else, and '#' that is not a number
    EndOfText,  // the section sign was the text's last character
};

struct SectionCode {
    SectionCodeKind kind = SectionCodeKind::Ignored;
    uint32_t rgb = 0;  // 0xRRGGBB
    char style = 0;
    size_t next = 0;  // byte position after the code
};

// Whether a section sign starts at pos.
bool is_section_sign_at(std::string_view text, size_t pos);

// The code whose section sign starts at pos.
SectionCode read_section_code(std::string_view text, size_t pos);

// 0xRRGGBB of the colour codes 0-f.
extern const uint32_t kSectionColours[16];

// The codes still in force at the end of a text, to start a continuation line: the
// colour (by its letter when the table has it, else as "§#rrggbb"), then k l m n o
// for each style set since.
std::string font_active_codes(std::string_view text);
