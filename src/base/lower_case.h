// Lower case for names and search queries that people type: the capitals of Latin
// (with Latin-1 and Extended-A), Greek and Cyrillic become their small letters; every
// other character, and every broken UTF-8 piece (as U+FFFD), stays as it is.
#pragma once

#include <string>
#include <string_view>

char32_t lower_case_code_point(char32_t c);

std::string lower_case_text(std::string_view text);
