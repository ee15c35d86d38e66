// Word wrapping of bitmap-font text: plain wrapping at word boundaries for paragraphs
// and pages, and the chat's wrapping, which also breaks long words and starts every
// continuation line with the formatting still in force, so each line draws by itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/bitmap_font.h"

// Lines of at most max_width pixels at the scale, broken at white space; every line
// feed starts a paragraph. A word wider than the maximum stands alone, unbroken.
std::vector<std::string> ui_wrap_text(const BitmapFont& font, std::string_view text, float scale, float max_width);

// ui_wrap_text, and then a word wider than the maximum is broken between characters
// (an address or a path in a message), so no line is wider than max_width.
std::vector<std::string> ui_wrap_text_breaking_words(const BitmapFont& font, std::string_view text, float scale,
                                                     float max_width);

// Display lines of a formatted text at most max_width wide at scale 1; always at least
// one, possibly empty. Lines keep the blanks that ended their words.
std::vector<std::string> chat_wrap_message(const BitmapFont& font, std::string_view text, float max_width);

// A formatted text (section-sign codes) as lines of at most max_width pixels at the
// scale: every line feed starts a line, each piece wraps as chat_wrap_message does,
// and every line after the first starts with the codes still in force, so a coloured
// or bold description keeps its look on each line it is drawn on.
std::vector<std::string> ui_wrap_formatted(const BitmapFont& font, std::string_view text, float scale, float max_width);

// Every line-feed piece of the text (empty ones too) wrapped at width - 50.
std::vector<std::string> wrap_text_lines(const BitmapFont& font, std::string_view text, float width);
