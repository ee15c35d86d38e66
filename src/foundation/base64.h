// Reading base64 text as the game's profile services write it: with or without
// padding, wrapped or not, in the standard or the URL-safe alphabet.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

// The bytes the text spells. Blanks (space, tab, line feed, form feed, carriage
// return) and '=' are skipped wherever they stand; "+" and "-" both mean 62, "/" and
// "_" both 63, so both alphabets are read, also mixed. Any other byte, or a last
// group of a single character, fails with "geen geldige base64-tekst".
Result<std::string> base64_decode(std::string_view text);
