// Text on its way to a terminal, and the small text checks of the console tools.
//
// Server text (a status description, a version name, chat, a disconnect reason) may
// hold control characters; printed raw, an escape sequence could move the cursor,
// retitle the window, rewrite what was printed before or, on some terminals, answer
// back as typed input. Everything a server sends passes terminal_safe_text before it
// is printed.
#pragma once

#include <string>
#include <string_view>

// text_is_utf8, the check the console tools make on their words.
#include "base/utf8.h"

// The text without C0 controls (U+0000-U+001F) other than line feed and tab, without
// DEL (U+007F) and without C1 controls (U+0080-U+009F). A carriage return goes too:
// alone it would let a line overwrite what came before it. Bytes that are not UTF-8
// are replaced by U+FFFD, so a lone 0x9B cannot act as a C1 control on terminals that
// read 8-bit codes.
std::string terminal_safe_text(std::string_view text);

// The text without leading and trailing Unicode white space (the characters with the
// White_Space property: tab to carriage return, space, U+0085, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000). Inner white space stays.
std::string_view trim_white_space(std::string_view text);
