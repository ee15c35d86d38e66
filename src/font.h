// Text helpers for section-sign formatting codes (U+00A7 followed by one code
// character: 0-9 and a-f colours, k to o styles, r reset, and '#' with six hex
// digits for any colour), and the UTF-8 decoding rules they share. Texts are UTF-8
// and are walked by characters, never by bytes, so a code can never split a
// multi-byte character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text with every formatting code removed. A section sign takes the character
// after it along, whatever that is; after '#' the next six characters go as well,
// unchecked. A section sign at the very end is dropped.
std::string strip_formatting_codes(std::string_view text);

// The codes in force at the end of text, to be put in front of the next line when
// text is wrapped: the last colour (as written) followed by the styles set after
// it; empty after a reset. RGB colours are not carried.
std::string font_last_format_codes(std::string_view text);

// The byte length of the character at pos: its full length when it is well-formed
// UTF-8, else the length of the broken piece (at least 1) that one replacement
// character stands for.
size_t utf8_char_length(std::string_view text, size_t pos);

// The text with every broken UTF-8 piece replaced by U+FFFD, one per maximal
// ill-formed part, the rule Unicode recommends and Python's "replace" follows.
std::string utf8_lossy(std::string_view bytes);
