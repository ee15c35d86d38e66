#include "base/utf8.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// What a lead byte allows: the sequence length (0 for a byte that starts nothing)
// and the range of the second byte. The narrowed ranges after E0, ED, F0 and F4 rule
// out overlong forms, surrogates and values above U+10FFFF in one comparison; every
// later byte is a plain continuation byte.
struct LeadRule {
    uint8_t length;
    uint8_t low;
    uint8_t high;
};

constexpr std::array<LeadRule, 256> make_lead_rules() {
    std::array<LeadRule, 256> rules{};
    for (int b = 0; b < 0x80; ++b) rules[b] = {1, 0, 0};
    for (int b = 0xC2; b <= 0xDF; ++b) rules[b] = {2, 0x80, 0xBF};
    for (int b = 0xE0; b <= 0xEF; ++b) rules[b] = {3, 0x80, 0xBF};
    for (int b = 0xF0; b <= 0xF4; ++b) rules[b] = {4, 0x80, 0xBF};
    rules[0xE0].low = 0xA0;
    rules[0xED].high = 0x9F;
    rules[0xF0].low = 0x90;
    rules[0xF4].high = 0x8F;
    return rules;
}

constexpr std::array<LeadRule, 256> kLeadRules = make_lead_rules();

// Length of the well-formed sequence at p (left > 0 bytes remain), or 0 with *broken
// set to the length of the broken piece there.
size_t sequence_length(const uint8_t* p, size_t left, size_t* broken) {
    const LeadRule rule = kLeadRules[p[0]];
    if (rule.length == 1) return 1;
    if (rule.length == 0) {
        *broken = 1;
        return 0;
    }
    size_t k = 1;
    if (k < left && p[k] >= rule.low && p[k] <= rule.high) {
        for (++k; k < rule.length && k < left; ++k)
            if ((p[k] & 0xC0) != 0x80) break;
    }
    if (k == rule.length) return k;
    *broken = k;
    return 0;
}

// The first position at or after i that holds a non-ASCII byte, or size. Most text
// is ASCII, so it is skipped a word at a time.
size_t skip_ascii(const uint8_t* p, size_t i, size_t size) {
    while (size - i >= 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ull) break;
        i += 8;
    }
    while (i < size && p[i] < 0x80) ++i;
    return i;
}

const uint8_t* bytes_of(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

}  // namespace

Utf8Char utf8_decode(std::string_view text, size_t pos) {
    const uint8_t* p = bytes_of(text) + pos;
    size_t broken = 1;
    const size_t length = sequence_length(p, text.size() - pos, &broken);
    if (length == 0) return {0xFFFD, broken, false};
    if (length == 1) return {p[0], 1, true};
    char32_t code_point = p[0] & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) code_point = (code_point << 6) | (p[k] & 0x3F);
    return {code_point, length, true};
}

size_t utf8_char_length(std::string_view text, size_t pos) {
    size_t broken = 1;
    const size_t length = sequence_length(bytes_of(text) + pos, text.size() - pos, &broken);
    return length ? length : broken;
}

bool text_is_utf8(std::string_view text) {
    const uint8_t* p = bytes_of(text);
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        i = skip_ascii(p, i, size);
        if (i == size) break;
        size_t broken = 1;
        const size_t length = sequence_length(p + i, size - i, &broken);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const uint8_t* p = bytes_of(bytes);
    size_t run = 0;  // start of the well-formed stretch not yet copied
    size_t i = 0;
    while (i < bytes.size()) {
        i = skip_ascii(p, i, bytes.size());
        if (i == bytes.size()) break;
        size_t broken = 1;
        const size_t length = sequence_length(p + i, bytes.size() - i, &broken);
        if (length) {
            i += length;
            continue;
        }
        out.append(bytes.substr(run, i - run));
        out += kUtf8Replacement;
        i += broken;
        run = i;
    }
    out.append(bytes.substr(run));
    return out;
}

void utf8_append(std::string& out, char32_t code_point) {
    const uint32_t cp = code_point;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        const char b[2] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(b, 2);
    } else if (cp < 0x10000) {
        const char b[3] = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(b, 3);
    } else {
        const char b[4] = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                           static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(b, 4);
    }
}

std::vector<char32_t> utf8_code_points(std::string_view text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        const Utf8Char c = utf8_decode(text, i);
        out.push_back(c.code_point);
        i += c.length;
    }
    return out;
}
