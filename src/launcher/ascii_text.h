// ASCII-only text rules of the launcher's protocols: header names, player names and
// server addresses compare without regard to ASCII letter case, HTTP trims only
// ASCII white space, and escapes and stored secrets use ASCII hexadecimal digits.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

// The value of a hexadecimal digit of either case, or -1.
inline int ascii_hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

inline std::string_view trim_ascii(std::string_view text) {
    while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
    return text;
}

// The first `count` words of the text (fewer when it has fewer), split at ASCII white
// space.
inline std::vector<std::string_view> first_ascii_words(std::string_view text, size_t count) {
    std::vector<std::string_view> words;
    while (words.size() < count) {
        text = trim_ascii(text);
        if (text.empty()) break;
        size_t end = 0;
        while (end < text.size() && !is_ascii_space(text[end])) ++end;
        words.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return words;
}
