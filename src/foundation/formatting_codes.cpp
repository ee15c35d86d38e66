/*
 * Walks UTF-8 text character by character looking for section signs: one function copies what lies
 * outside the codes, the other collects the codes still in force at the end.
 */
#include "foundation/formatting_codes.h"

#include <cstdint>

namespace {

constexpr std::string_view kSectionSign = "\xC2\xA7";

// substr shortens the piece at the end of text, so a lone last byte compares unequal; pos must not
// pass text.size().
bool is_section_sign(std::string_view text, size_t pos) { return text.substr(pos, 2) == kSectionSign; }

}  // namespace

std::string strip_formatting_codes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (!is_section_sign(text, i)) {
            const size_t n = utf8_char_length(text, i);
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        i += kSectionSign.size();
        if (i >= text.size()) break;
        const bool rgb = text[i] == '#';
        i += utf8_char_length(text, i);
        // "§#ff0000Hi" gives "Hi"; a text that ends within the six digits just ends the loop.
        if (rgb)
            for (int k = 0; k < 6 && i < text.size(); ++k) i += utf8_char_length(text, i);
    }
    return out;
}

std::string font_last_format_codes(std::string_view text) {
    std::string active;
    size_t i = 0;
    while (i < text.size()) {
        if (!is_section_sign(text, i)) {
            i += utf8_char_length(text, i);
            continue;
        }
        i += kSectionSign.size();
        if (i >= text.size()) break;
        const size_t n = utf8_char_length(text, i);
        const std::string_view code = text.substr(i, n);
        i += n;
        char c = code[0];
        if (n != 1) continue;  // no code is written with a multi-byte character
        // Lower case serves the comparisons only; code keeps the letter as written.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) {
            // A colour replaces everything gathered so far, styles included: "§l§c" leaves "§c",
            // while "§c§l" keeps both.
            active.assign(kSectionSign);
            active += code;
        } else if (c == 'r') {
            active.clear();
        } else if (c >= 'k' && c <= 'o') {
            active += kSectionSign;
            active += code;
        }
    }
    return active;
}
