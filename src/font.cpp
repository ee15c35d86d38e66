/*
 * Walks UTF-8 text one character at a time, tolerating broken bytes, and reads the section-sign
 * formatting codes on top of that. valid_char_length does the decoding for all the functions here:
 * it gives the length of a well-formed character, or 0 together with the number of broken bytes to
 * step over. That number is at least 1, so the loops move forward and end on any input. A position
 * passed in must lie inside the text.
 */
#include "font.h"

#include <cstdint>

namespace {

constexpr std::string_view kSectionSign = "\xC2\xA7";

// The sign takes two bytes in UTF-8. At the last byte of the text substr returns a single byte,
// which does not match.
bool is_section_sign(std::string_view text, size_t pos) { return text.substr(pos, 2) == kSectionSign; }

// Length of a well-formed sequence at pos, or 0 when the bytes there are broken.
size_t valid_char_length(std::string_view text, size_t pos, size_t* broken_length) {
    const size_t n = text.size();
    const auto b0 = static_cast<uint8_t>(text[pos]);
    if (b0 < 0x80) return 1;
    size_t need = 0;
    // These bounds apply to the second byte only and widen again after it. The narrowed cases shut
    // out overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
    uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
    else if (b0 == 0xE0) { need = 2; lo = 0xA0; }
    else if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) need = 2;
    else if (b0 == 0xED) { need = 2; hi = 0x9F; }
    else if (b0 == 0xF0) { need = 3; lo = 0x90; }
    else if (b0 >= 0xF1 && b0 <= 0xF3) need = 3;
    else if (b0 == 0xF4) { need = 3; hi = 0x8F; }
    else {
        *broken_length = 1;
        return 0;
    }
    // k counts the bytes accepted so far. For E2 82 41, need is 2 and the loop stops at k = 2, so
    // two bytes are reported broken and 41 is read next as a character of its own.
    size_t k = 1;
    for (; k <= need; ++k) {
        if (pos + k >= n) break;
        const auto c = static_cast<uint8_t>(text[pos + k]);
        if (c < lo || c > hi) break;
        lo = 0x80;
        hi = 0xBF;
    }
    if (k == need + 1) return k;
    *broken_length = k;
    return 0;
}

}  // namespace

size_t utf8_char_length(std::string_view text, size_t pos) {
    size_t broken = 1;
    const size_t n = valid_char_length(text, pos, &broken);
    return n ? n : broken;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        size_t broken = 1;
        const size_t n = valid_char_length(bytes, i, &broken);
        if (n) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            // One U+FFFD replaces the whole broken run, so E2 82 41 becomes U+FFFD followed by A.
            out += "\xEF\xBF\xBD";
            i += broken;
        }
    }
    return out;
}

std::string strip_formatting_codes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (!is_section_sign(text, i)) {
            // Broken bytes are copied unchanged here, unlike in utf8_lossy.
            const size_t n = utf8_char_length(text, i);
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        i += kSectionSign.size();
        if (i >= text.size()) break;
        // A '#' after the sign takes six more characters with it, so the sign, #FF8800 and Hi
        // leave just Hi. Text that ends sooner simply stops the skipping.
        const bool rgb = text[i] == '#';
        i += utf8_char_length(text, i);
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
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) {
            // A colour drops everything collected before it, formats included, while k to o are
            // added behind it: the codes a, l, c, o leave c and o. The code is kept as written, so
            // an upper-case C stays upper case.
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
