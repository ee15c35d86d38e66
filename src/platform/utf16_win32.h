// UTF-8 and UTF-16 conversion for the Windows platform files, which talk to the
// system's wide-character functions. Plain code, no system calls: a wchar_t is one
// UTF-16 unit on Windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf8.h"

enum class BadUtf8 { Replace, Escape };

// UTF-8 to UTF-16. Each broken piece becomes one U+FFFD (Replace), so text from
// a careless caller still reaches the screen; or (Escape) each such byte b becomes the
// lone surrogate U+DC00 + b, which the system stores but which never reads back as
// Unicode text, so the value stays recognisably not text.
inline std::wstring utf8_to_wide(std::string_view text, BadUtf8 bad = BadUtf8::Replace) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const Utf8Char ch = utf8_decode(text, i);
        if (!ch.valid) {
            if (bad == BadUtf8::Replace) out.push_back(0xFFFD);
            else
                for (size_t j = 0; j < ch.length; ++j)
                    out.push_back(static_cast<wchar_t>(0xDC00 + static_cast<uint8_t>(text[i + j])));
        } else if (ch.code_point >= 0x10000) {
            const char32_t cp = ch.code_point - 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(ch.code_point));
        }
        i += ch.length;
    }
    return out;
}

// UTF-16 to UTF-8; nothing when the text holds an unpaired surrogate.
inline std::optional<std::string> wide_to_utf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = static_cast<uint16_t>(text[i]);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= text.size()) return std::nullopt;
            const uint32_t low = static_cast<uint16_t>(text[i + 1]);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return std::nullopt;
        }
        utf8_append(out, cp);
    }
    return out;
}

// Strict UTF-8 to UTF-16 for names handed to the system (paths, variables): nothing
// when the text is not UTF-8 or holds a NUL, which would cut the name short.
inline std::optional<std::wstring> utf8_to_wide_exact(std::string_view text) {
    if (text.find('\0') != std::string_view::npos || !text_is_utf8(text)) return std::nullopt;
    return utf8_to_wide(text);
}
