// UTF-8 and UTF-16 conversion for the Windows platform files, which talk to the
// system's wide-character functions. Plain code, no system calls: a wchar_t is one
// UTF-16 unit on Windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class BadUtf8 { Replace, Escape };

// UTF-8 to UTF-16. Bytes that are not UTF-8 become U+FFFD each (Replace), so text from
// a careless caller still reaches the screen; or (Escape) each such byte b becomes the
// lone surrogate U+DC00 + b, which the system stores but which never reads back as
// Unicode text, so the value stays recognisably not text.
inline std::wstring utf8_to_wide(std::string_view text, BadUtf8 bad = BadUtf8::Replace) {
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto b0 = static_cast<uint8_t>(text[i]);
        if (b0 < 0x80) {
            out.push_back(static_cast<wchar_t>(b0));
            ++i;
            continue;
        }
        size_t need = 0;
        uint8_t lo = 0x80, hi = 0xBF;
        uint32_t cp = 0;
        if (b0 >= 0xC2 && b0 <= 0xDF) { need = 1; cp = b0 & 0x1F; }
        else if (b0 == 0xE0) { need = 2; lo = 0xA0; cp = b0 & 0x0F; }
        else if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) { need = 2; cp = b0 & 0x0F; }
        else if (b0 == 0xED) { need = 2; hi = 0x9F; cp = b0 & 0x0F; }
        else if (b0 == 0xF0) { need = 3; lo = 0x90; cp = b0 & 0x07; }
        else if (b0 >= 0xF1 && b0 <= 0xF3) { need = 3; cp = b0 & 0x07; }
        else if (b0 == 0xF4) { need = 3; hi = 0x8F; cp = b0 & 0x07; }
        size_t k = 1;
        for (; need != 0 && k <= need && i + k < n; ++k) {
            const auto c = static_cast<uint8_t>(text[i + k]);
            if (c < lo || c > hi) break;
            cp = (cp << 6) | (c & 0x3F);
            lo = 0x80;
            hi = 0xBF;
        }
        if (need == 0 || k <= need) {
            // A bad lead byte or a cut sequence: one replacement for what was read.
            const size_t bad_length = (need == 0) ? 1 : k;
            if (bad == BadUtf8::Replace) out.push_back(0xFFFD);
            else
                for (size_t j = 0; j < bad_length; ++j)
                    out.push_back(static_cast<wchar_t>(0xDC00 + static_cast<uint8_t>(text[i + j])));
            i += bad_length;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(cp));
        }
        i += need + 1;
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
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Strict UTF-8 to UTF-16 for names handed to the system (paths, variables): nothing
// when the text is not UTF-8 or holds a NUL, which would cut the name short.
inline std::optional<std::wstring> utf8_to_wide_exact(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    std::wstring wide = utf8_to_wide(text);
    auto back = wide_to_utf8(wide);
    if (!back || *back != text) return std::nullopt;
    return wide;
}
