// Text helpers for section-sign formatting codes (U+00A7 followed by one code
// character: 0-9 and a-f colours, k to o styles, r reset, and '#' with six hex
// digits for any colour). Texts are UTF-8 and are walked by characters, never by
// bytes, so a code can never split a multi-byte character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The character steps (utf8_char_length) and the repair (utf8_lossy) that users of
// these helpers walk and clean text with.
#include "base/utf8.h"

// The text with every formatting code removed. A section sign takes the character
// after it along, whatever that is; after '#' the next six characters go as well,
// unchecked. A section sign at the very end is dropped.
std::string strip_formatting_codes(std::string_view text);

// The codes in force at the end of text, to be put in front of the next line when
// text is wrapped: the last colour (as written) followed by the styles set after
// it; empty after a reset. RGB colours are not carried.
std::string font_last_format_codes(std::string_view text);
