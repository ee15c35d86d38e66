// The addon files' line format: "key=value" lines split at LF (a CR before it dropped),
// each cut at its first "=" with both sides trimmed of white space. Lines without "="
// are left out; later lines come later, so a caller that stores in order lets the last win.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

using KeyValueLine = std::pair<std::string_view, std::string_view>;

std::vector<KeyValueLine> key_value_lines(std::string_view text);

// A decimal number exactly as it stands: optional sign, digits with an optional fraction
// and exponent, nothing before or after. Out-of-range values read as infinities.
std::optional<float> key_value_number(std::string_view text);
