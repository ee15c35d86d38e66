// The debug text form in which the text-only client prints nested event values:
// texts quoted with their controls escaped, floats as their shortest round-trip
// decimal, options as None or Some(...), JSON values by variant. The record and
// variant layouts around these pieces are written by each event's own formatter;
// this file holds the leaf values that several of them share.
#pragma once

#include <string>
#include <string_view>

#include "foundation/json.h"

// The text between double quotes. Escaped: the quote and the backslash, line feed,
// carriage return and tab as \n \r \t, NUL as \0, and every other character that is
// not printable (controls, format characters, separators other than the plain blank,
// private-use characters, noncharacters and combining marks) as \u{hex}. Bytes that
// are not UTF-8 print as \u{fffd}, one per broken piece. The section sign and every
// other printable character pass unchanged.
void debug_form_text(std::string& out, std::string_view text);

// The shortest decimal that reads back to the same float, always with a fractional
// part (1 prints 1.0); magnitudes below 1e-4 or from 1e16 up, zero excepted, in
// exponent form without a trailing ".0" or a '+' (1e16, 1.5e-7). NaN, inf, -inf.
void debug_form_f32(std::string& out, float value);
// The same rules for a double.
void debug_form_f64(std::string& out, double value);

// Null, Bool(true), Number(1.5), String("a"), Array([...]), Object({"key": ...}),
// with the text and float rules above inside.
void debug_form_json(std::string& out, const JsonValue& value);

// Whether a character prints as itself in a debug text.
bool debug_form_is_printable(char32_t code_point);
