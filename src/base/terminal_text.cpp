/*
 * Filters text one decoded character at a time and trims white space by matching encoded byte
 * sequences at either edge. The filter builds a new string; the trimmer only narrows the view it
 * was given, so its result is valid no longer than the caller's buffer. Neither keeps state
 * between calls.
 */
#include "base/terminal_text.h"

std::string terminal_safe_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const Utf8Char ch = utf8_decode(text, i);
        if (!ch.valid) {
            // Unlike utf8_lossy, every byte of a broken piece gets a replacement of
            // its own.
            out += kUtf8Replacement;
            ++i;
            continue;
        }
        const char32_t cp = ch.code_point;
        // Tested on the code point, not on bytes: 0x9B is also an ordinary continuation byte
        // inside longer characters, which a byte test would tear apart.
        const bool control = (cp < 0x20 && cp != '\n' && cp != '\t') || (cp >= 0x7F && cp <= 0x9F);
        if (!control) out.append(text, i, ch.length);
        i += ch.length;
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
    // Whole sequences are compared, so a match gives all its bytes: text ending in E3 80 80 loses
    // 3 bytes, not 1.
    for (std::string_view space : kMultiByte) {
        if (at_end ? text.ends_with(space) : text.starts_with(space)) return space.size();
    }
    return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    while (size_t n = white_space_length(text, false)) text.remove_prefix(n);
    while (size_t n = white_space_length(text, true)) text.remove_suffix(n);
    return text;
}
