/*
 * Parses decimal numbers strictly: a stray character, a missing digit or a value past the bound
 * gives no result. decimal_i32 handles the sign and leaves digits and range to decimal_unsigned;
 * neither skips blanks.
 */
#include "base/decimal_text.h"

std::string_view ascii_trim(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::optional<uint64_t> decimal_unsigned(std::string_view text, uint64_t limit) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Checked at every digit, so the value never gets near overflowing.
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > limit) return std::nullopt;
    }
    return value;
}

std::optional<int32_t> decimal_i32(std::string_view text) {
    bool negative = false;
    if (text.starts_with('-')) {
        negative = true;
        text.remove_prefix(1);
    } else if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    // decimal_unsigned accepts a '+' of its own, so without this test "-+5" would be read as -5.
    if (text.starts_with('+')) return std::nullopt;  // one sign at most
    // The negative side reaches one further, to -2147483648; its magnitude does not fit an
    // int32_t, hence the negation in 64 bits.
    const std::optional<uint64_t> magnitude = decimal_unsigned(text, negative ? 2147483648u : 2147483647u);
    if (!magnitude) return std::nullopt;
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(*magnitude) : static_cast<int64_t>(*magnitude));
}
