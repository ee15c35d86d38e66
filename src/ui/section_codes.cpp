/*
 * Decodes formatting codes inside UTF-8 text and works out which of them still apply at its end.
 * The reader takes one code at a known section sign and reports its kind, its value and where the
 * text goes on. The summarizer steps through a text character by character, hands over to the
 * reader at a sign, and folds the results into one colour and five style flags. It then writes
 * that state back as codes the same reader understands.
 */
#include "ui/section_codes.h"

#include "base/utf8.h"

namespace {

constexpr std::string_view kSectionSign = "\xC2\xA7";

int hex_digit(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
    return -1;
}

}  // namespace

const uint32_t kSectionColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xFFAA00, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// A pos equal to the text's size gives false, but a larger one makes substr throw.
bool is_section_sign_at(std::string_view text, size_t pos) { return text.substr(pos, 2) == kSectionSign; }

// Skips the sign without checking it, so the caller must have found it with is_section_sign_at
// first.
SectionCode read_section_code(std::string_view text, size_t pos) {
    SectionCode code;
    size_t i = pos + kSectionSign.size();
    if (i >= text.size()) {
        code.kind = SectionCodeKind::EndOfText;
        code.next = text.size();
        return code;
    }
    const Utf8Char c = utf8_decode(text, i);
    i += c.length;
    // Set before the character is classified, so an unknown code is still consumed together with
    // its character.
    code.next = i;
    char32_t letter = c.code_point;
    if (letter >= U'A' && letter <= U'Z') letter = letter - U'A' + U'a';
    if (letter == U'#') {
        // Up to six characters: an optional plus sign, then at least one hex digit.
        uint32_t value = 0;
        int digits = 0;
        bool number = true;
        // Characters that are not hex digits are consumed too: "#12 abc" takes all six and ends up
        // Ignored. A plus sign uses one of the six places, so "#+12345" yields 0x012345.
        for (int k = 0; k < 6 && i < text.size(); ++k) {
            const Utf8Char d = utf8_decode(text, i);
            i += d.length;
            const int h = hex_digit(d.code_point);
            if (k == 0 && d.code_point == U'+') continue;
            if (h < 0) number = false;
            value = value * 16 + static_cast<uint32_t>(h < 0 ? 0 : h);
            ++digits;
        }
        code.next = i;
        if (number && digits > 0) {
            code.kind = SectionCodeKind::Colour;
            code.rgb = value & 0xFFFFFF;
        }
        return code;
    }
    const int digit = hex_digit(letter);
    if (digit >= 0) {
        code.kind = SectionCodeKind::Colour;
        code.rgb = kSectionColours[digit];
    } else if (letter >= U'k' && letter <= U'o') {
        code.kind = SectionCodeKind::Style;
        code.style = static_cast<char>(letter);
    } else if (letter == U'r') {
        code.kind = SectionCodeKind::Reset;
    }
    return code;
}

std::string font_active_codes(std::string_view text) {
    bool has_colour = false;
    uint32_t colour = 0;
    bool styles[5] = {};  // k l m n o
    size_t i = 0;
    while (i < text.size()) {
        if (!is_section_sign_at(text, i)) {
            i += utf8_char_length(text, i);
            continue;
        }
        const SectionCode code = read_section_code(text, i);
        i = code.next;
        switch (code.kind) {
        case SectionCodeKind::Colour:
            has_colour = true;
            colour = code.rgb;
            // A colour ends the styles before it: "§l§a" leaves only "§a", while "§a§l" keeps
            // both.
            for (bool& s : styles) s = false;
            break;
        case SectionCodeKind::Style:
            styles[code.style - 'k'] = true;
            break;
        case SectionCodeKind::Reset:
            has_colour = false;
            for (bool& s : styles) s = false;
            break;
        case SectionCodeKind::Ignored:
        case SectionCodeKind::EndOfText:
            break;
        }
    }
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    if (has_colour) {
        out += kSectionSign;
        int letter = -1;
        // A '#' colour that equals a table entry shortens to its letter: 0xFF5555 is entry 12 and
        // becomes "§c".
        for (int k = 0; k < 16 && letter < 0; ++k)
            if (kSectionColours[k] == colour) letter = k;
        if (letter >= 0) {
            out += kHex[letter];
        } else {
            out += '#';
            // Writes all six digits, leading zeros included, because the reader would otherwise
            // take the following text as part of the number.
            for (int shift = 20; shift >= 0; shift -= 4) out += kHex[(colour >> shift) & 0xF];
        }
    }
    // Styles must follow the colour, since reading a colour clears them.
    for (int k = 0; k < 5; ++k) {
        if (!styles[k]) continue;
        out += kSectionSign;
        out += static_cast<char>('k' + k);
    }
    return out;
}
