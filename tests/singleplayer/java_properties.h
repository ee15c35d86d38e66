// A reader that follows java.util.Properties.load(Reader): logical lines joined by an
// odd number of trailing backslashes, comments after "#" or "!", the key ending at an
// unescaped "=", ":" or blank, blanks and one separator skipped, escapes \t \n \r \f
// and \uXXXX, any other escaped character standing for itself. Written from Java's
// documented rules, to read back what the client writes for the server.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace java_properties_detail {

inline bool blank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

// Undoes the escapes of one key or value; UTF-16 units from \uXXXX are paired into
// code points. Nothing when an escape is malformed (Java throws there).
inline std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    char32_t high = 0;
    const auto put = [&](char32_t unit) {
        if (high && unit >= 0xDC00 && unit <= 0xDFFF) {
            utf8_append(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
            high = 0;
            return;
        }
        if (high) utf8_append(out, high);
        high = 0;
        if (unit >= 0xD800 && unit <= 0xDBFF) high = unit;
        else utf8_append(out, unit);
    };
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            const Utf8Char c = utf8_decode(text, i);
            put(c.code_point);
            i += c.length;
            continue;
        }
        const char e = text[i + 1];
        i += 2;
        if (e == 'u') {
            if (i + 4 > text.size()) return std::nullopt;
            char32_t unit = 0;
            for (int k = 0; k < 4; ++k) {
                const char h = text[i + k];
                unit <<= 4;
                if (h >= '0' && h <= '9') unit |= h - '0';
                else if (h >= 'a' && h <= 'f') unit |= h - 'a' + 10;
                else if (h >= 'A' && h <= 'F') unit |= h - 'A' + 10;
                else return std::nullopt;
            }
            i += 4;
            put(unit);
        } else {
            put(e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e == 'f' ? '\f' : static_cast<unsigned char>(e));
        }
    }
    if (high) utf8_append(out, high);
    return out;
}

}  // namespace java_properties_detail

// Every key with its value; nothing when the text is malformed for Java.
inline std::optional<std::map<std::string, std::string>> java_properties_read(std::string_view text) {
    using namespace java_properties_detail;
    std::map<std::string, std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        // One logical line: natural lines joined while they end in an odd run of "\".
        std::string logical;
        bool first = true;
        for (;;) {
            size_t end = pos;
            while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
            std::string_view natural = text.substr(pos, end - pos);
            pos = end;
            if (pos < text.size() && text[pos] == '\r') ++pos;
            if (pos < text.size() && text[pos] == '\n' && (pos == end || text[end] == '\r')) ++pos;
            size_t lead = 0;
            while (lead < natural.size() && blank(natural[lead])) ++lead;
            natural.remove_prefix(lead);
            if (first && (natural.empty() || natural[0] == '#' || natural[0] == '!')) {
                logical.clear();
                break;
            }
            first = false;
            size_t slashes = 0;
            while (slashes < natural.size() && natural[natural.size() - 1 - slashes] == '\\') ++slashes;
            if (slashes % 2 == 1) {
                logical += natural.substr(0, natural.size() - 1);
                if (pos >= text.size()) break;
                continue;
            }
            logical += natural;
            break;
        }
        if (logical.empty()) continue;
        size_t key_end = 0;
        bool escaped = false;
        for (; key_end < logical.size(); ++key_end) {
            const char c = logical[key_end];
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '=' || c == ':' || blank(c)) break;
        }
        size_t value = key_end;
        while (value < logical.size() && blank(logical[value])) ++value;
        if (value < logical.size() && (logical[value] == '=' || logical[value] == ':')) ++value;
        while (value < logical.size() && blank(logical[value])) ++value;
        auto key = unescape(std::string_view(logical).substr(0, key_end));
        auto val = unescape(std::string_view(logical).substr(value));
        if (!key || !val) return std::nullopt;
        out[*key] = *val;
    }
    return out;
}
