/*
 * Checks, cleans and trims UTF-8 text by its bytes, without using the locale. text_is_utf8 and
 * terminal_safe_text both step through the text with utf8_sequence_length, whose 0 marks a
 * malformed start: the first gives up there, the second puts in U+FFFD and goes on.
 * trim_white_space stands apart and compares only the ends with a fixed set of characters.
 */
#include "terminal_text.h"

#include <cstdint>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0.
size_t utf8_sequence_length(std::string_view text) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    // Needs a text that is not empty; both callers ask only while bytes are left.
    uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length;
    uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The bytes E0 80 AF would spell "/" in three bytes; 80 lies below A0, so they are
        // refused.
        if (lead == 0xE0) low = 0xA0;        // overlong
        if (lead == 0xED) high = 0x9F;       // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;        // overlong
        if (lead == 0xF4) high = 0x8F;       // above U+10FFFF
    } else {
        return 0;
    }
    // Must come before the later bytes are read: a sequence cut off by the end of the text counts
    // as malformed.
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

}  // namespace

bool text_is_utf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        size_t length = utf8_sequence_length(text.substr(i));
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string terminal_safe_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t length = utf8_sequence_length(text.substr(i));
        if (length == 0) {
            out += kReplacement;
            // Only one byte is passed, so a good character after a broken start survives: E2 41
            // gives U+FFFD and "A".
            ++i;
            continue;
        }
        uint8_t lead = static_cast<uint8_t>(text[i]);
        bool control = false;
        if (length == 1) {
            // Escape is dropped but what follows it stays, so "\x1B[31mred" becomes the harmless
            // text "[31mred".
            control = (lead < 0x20 && lead != '\n' && lead != '\t') || lead == 0x7F;
        } else if (length == 2 && lead == 0xC2) {
            control = static_cast<uint8_t>(text[i + 1]) <= 0x9F;  // U+0080-U+009F
        }
        if (!control) out.append(text, i, length);
        i += length;
    }
    return out;
}

namespace {

// Byte length of the white-space character that starts (or, with `at_end`, ends) the
// text, or 0.
size_t white_space_length(std::string_view text, bool at_end) {
    static constexpr std::string_view kMultiByte[] = {
        "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
        "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
        "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
        "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
    };
    if (text.empty()) return 0;
    char edge = at_end ? text.back() : text.front();
    if (edge == ' ' || (edge >= '\t' && edge <= '\r')) return 1;
    // Whole sequences are compared because a single byte proves nothing: A0 ends the no-break
    // space C2 A0, but also "à", C3 A0.
    for (std::string_view space : kMultiByte) {
        if (at_end ? text.ends_with(space) : text.starts_with(space)) return space.size();
    }
    return 0;
}

}  // namespace

// The result is a view into the caller's text and is valid only as long as that text.
std::string_view trim_white_space(std::string_view text) {
    while (size_t n = white_space_length(text, false)) text.remove_prefix(n);
    while (size_t n = white_space_length(text, true)) text.remove_suffix(n);
    return text;
}
