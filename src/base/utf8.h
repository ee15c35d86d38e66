// UTF-8 as Unicode defines it well formed: no overlong forms, no surrogates, nothing
// above U+10FFFF. Every text check and repair in the program goes through here, so
// what one reader accepts another never refuses. Broken input is split the way
// Unicode recommends and Python's "replace" does: a lead byte together with the
// continuation bytes that could still have completed it is one broken piece (its
// "maximal subpart"); a byte that can start nothing is a piece on its own.
//
// Plain code with no system calls, so the platform files use it as well.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// U+FFFD REPLACEMENT CHARACTER, encoded.
inline constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";

// One step through a text.
struct Utf8Char {
    char32_t code_point = 0;  // U+FFFD for a broken piece
    size_t length = 0;        // bytes of the character, or of the broken piece (at least 1)
    bool valid = false;       // whether the bytes are a well-formed character
};

// The character that starts at pos, which must lie inside the text.
Utf8Char utf8_decode(std::string_view text, size_t pos);

// The byte length of the character at pos: its full length when it is well-formed
// UTF-8, else the length of the broken piece (at least 1) that one replacement
// character stands for.
size_t utf8_char_length(std::string_view text, size_t pos);

// The number of characters as utf8_char_length steps through them.
inline size_t utf8_char_count(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); i += utf8_char_length(text, i)) ++n;
    return n;
}

// Each character's code point, as utf8_decode reads them (U+FFFD for a broken piece).
std::vector<char32_t> utf8_code_points(std::string_view text);

// Whether the bytes are well-formed UTF-8.
bool text_is_utf8(std::string_view text);

// The text with every broken piece replaced by U+FFFD, one per piece.
std::string utf8_lossy(std::string_view bytes);

// Appends the encoding of a code point up to U+10FFFF. Surrogates are encoded like any
// other value; callers that must not produce them check before.
void utf8_append(std::string& out, char32_t code_point);
