/*
 * Splits addon file text into trimmed key and value pairs and reads strict decimal numbers. The
 * number reader walks the whole grammar itself and converts only afterwards, because strtof alone
 * would also take leading blanks, hexadecimal, "inf" or trailing text.
 */
#include "addons/key_value_lines.h"

#include <cstdlib>
#include <string>

#include "base/terminal_text.h"
#include "base/text_lines.h"

// The pairs hold views rather than copies, so the text must outlive the result.
std::vector<KeyValueLine> key_value_lines(std::string_view text) {
    std::vector<KeyValueLine> lines;
    for_each_text_line(text, [&](std::string_view line) {
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) return;
        lines.emplace_back(trim_white_space(line.substr(0, equals)), trim_white_space(line.substr(equals + 1)));
    });
    return lines;
}

std::optional<float> key_value_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    size_t at = 0;
    if (text[at] == '+' || text[at] == '-') ++at;
    size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++digits;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++digits;
    }
    // Digits on either side of the point count together: ".5" and "5." pass, while "." and "-"
    // fail.
    if (digits == 0) return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        size_t exponent_digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++exponent_digits;
        if (exponent_digits == 0) return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    // strtof needs a terminating zero, which a view does not guarantee.
    const std::string copy(text);
    return std::strtof(copy.c_str(), nullptr);
}
