// Whole numbers written in the small text files the program reads back (lists of ids,
// process records): decimal digits after an optional '+', no sign, no blanks, no
// overflow.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The text without the ASCII blanks and line breaks (" \t\r\n\v\f") at either end.
std::string_view ascii_trim(std::string_view text);

// The value of an optional '+' and one or more digits, when it is at most `limit`.
std::optional<uint64_t> decimal_unsigned(std::string_view text, uint64_t limit);

// A signed 32-bit value: an optional '+' or '-', then one or more digits; no blanks.
std::optional<int32_t> decimal_i32(std::string_view text);
