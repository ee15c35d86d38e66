/*
 * Lowers capitals by fixed offsets within code point ranges, independent of any locale. Text is
 * decoded, mapped and encoded again one character at a time.
 */
#include "base/lower_case.h"

#include "base/utf8.h"

char32_t lower_case_code_point(char32_t c) {
    // 0xD7 is the multiplication sign and 0x3A2 is unassigned, so neither may shift along with the
    // letters around it.
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    // Latin Extended-A pairs each capital with the next code point, apart from a few.
    if (c >= 0x100 && c <= 0x137 && c % 2 == 0 && c != 0x130) return c + 1;
    // Capitals are odd in this stretch: 0x139 becomes 0x13A. 0x138, a small letter without a
    // capital here, falls between the ranges.
    if (c >= 0x139 && c <= 0x148 && c % 2 == 1) return c + 1;
    if (c >= 0x14A && c <= 0x177 && c % 2 == 0) return c + 1;
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E && c % 2 == 1) return c + 1;
    return c;
}

std::string lower_case_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const Utf8Char ch = utf8_decode(text, at);
        if (ch.code_point < 0x80) {
            out.push_back(static_cast<char>(lower_case_code_point(ch.code_point)));
        } else {
            utf8_append(out, lower_case_code_point(ch.code_point));
        }
        at += ch.length;
    }
    return out;
}
