// Leaf values of the debug text form. The float writer relies on std::to_chars for
// the shortest round-trip digits and only rearranges them, so no digit is ever made
// up here.
#include "cli/debug_form.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>

#include "base/utf8.h"

namespace {

struct CodeRange {
    char32_t first;
    char32_t last;
};

// Characters that do not print as themselves, sorted: controls, format characters,
// separators other than the blank, private use, the unassigned planes and the
// combining marks of the blocks a server's text is likely to hold. A complete
// category table would weigh more than the whole printer; the gaps are unassigned
// and rare combining marks, which then pass unescaped.
constexpr std::array kNotPrintable{
    CodeRange{0x0000, 0x001F},   CodeRange{0x007F, 0x00A0},   CodeRange{0x00AD, 0x00AD},
    CodeRange{0x0300, 0x036F},   CodeRange{0x0483, 0x0489},   CodeRange{0x0591, 0x05BD},
    CodeRange{0x0600, 0x0605},   CodeRange{0x0610, 0x061A},   CodeRange{0x061C, 0x061C},
    CodeRange{0x064B, 0x065F},   CodeRange{0x06DD, 0x06DD},   CodeRange{0x070F, 0x070F},
    CodeRange{0x0890, 0x0891},   CodeRange{0x08E2, 0x08E2},   CodeRange{0x1680, 0x1680},
    CodeRange{0x180E, 0x180E},   CodeRange{0x1AB0, 0x1AFF},   CodeRange{0x1DC0, 0x1DFF},
    CodeRange{0x2000, 0x200F},   CodeRange{0x2028, 0x202F},   CodeRange{0x205F, 0x2064},
    CodeRange{0x2066, 0x206F},   CodeRange{0x20D0, 0x20F0},   CodeRange{0x3000, 0x3000},
    CodeRange{0x3099, 0x309A},   CodeRange{0xD800, 0xF8FF},   CodeRange{0xFDD0, 0xFDEF},
    CodeRange{0xFE00, 0xFE0F},   CodeRange{0xFE20, 0xFE2F},   CodeRange{0xFEFF, 0xFEFF},
    CodeRange{0xFFF0, 0xFFFB},   CodeRange{0x110BD, 0x110BD}, CodeRange{0x110CD, 0x110CD},
    CodeRange{0x13430, 0x1343F}, CodeRange{0x1BCA0, 0x1BCA3}, CodeRange{0x1D173, 0x1D17A},
    CodeRange{0x40000, 0xDFFFF}, CodeRange{0xE0000, 0xE0FFF}, CodeRange{0xF0000, 0x10FFFF},
};

constexpr bool ranges_sorted() {
    for (size_t i = 1; i < kNotPrintable.size(); ++i)
        if (kNotPrintable[i].first <= kNotPrintable[i - 1].last) return false;
    return true;
}
static_assert(ranges_sorted());

void append_escape(std::string& out, char32_t code_point) {
    static constexpr char kHex[] = "0123456789abcdef";
    char digits[8];
    int count = 0;
    do {
        digits[count++] = kHex[code_point & 15];
        code_point >>= 4;
    } while (code_point != 0);
    out += "\\u{";
    while (count > 0) out.push_back(digits[--count]);
    out.push_back('}');
}

template <class Float>
void append_float(std::string& out, Float value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // The shortest significant digits come from the scientific form. The fixed form of
    // to_chars is no help: for large values it may print the exact binary value
    // (9999760828137472 where the shortest digits give 9999761000000000).
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<size_t>(written.ptr - buffer));
    const size_t e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    const Float magnitude = std::fabs(value);
    if (magnitude != 0 && (magnitude < Float(1e-4) || magnitude >= Float(1e16))) {
        // "1.5e-7" and "1e16", where to_chars writes "1.5e-07" and "1e+16".
        out.append(mantissa);
        out.push_back('e');
        out += std::to_string(exponent);
        return;
    }
    if (mantissa.front() == '-') {
        out.push_back('-');
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits.push_back(c);
    // The point sits after the first digit, moved by the exponent.
    const int point = 1 + exponent;
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-point), '0');
        out += digits;
    } else if (static_cast<size_t>(point) >= digits.size()) {
        out += digits;
        out.append(static_cast<size_t>(point) - digits.size(), '0');
        out += ".0";
    } else {
        out.append(digits, 0, static_cast<size_t>(point));
        out.push_back('.');
        out.append(digits, static_cast<size_t>(point));
    }
}

}  // namespace

bool debug_form_is_printable(char32_t code_point) {
    if (code_point >= 0x20 && code_point < 0x7F) return true;
    if ((code_point & 0xFFFE) == 0xFFFE) return false;  // the noncharacters ending every plane
    const auto after = std::upper_bound(kNotPrintable.begin(), kNotPrintable.end(), code_point,
                                        [](char32_t value, const CodeRange& range) { return value < range.first; });
    if (after == kNotPrintable.begin()) return true;
    return code_point > std::prev(after)->last;
}

void debug_form_text(std::string& out, std::string_view text) {
    out.push_back('"');
    for (size_t at = 0; at < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        // Runs of plain printable ASCII are the common case and go through untouched.
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            size_t end = at + 1;
            while (end < text.size()) {
                const unsigned char next = static_cast<unsigned char>(text[end]);
                if (next < 0x20 || next >= 0x7F || next == '"' || next == '\\') break;
                ++end;
            }
            out.append(text.substr(at, end - at));
            at = end;
            continue;
        }
        const Utf8Char c = utf8_decode(text, at);
        switch (c.code_point) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            default:
                if (!c.valid)
                    append_escape(out, 0xFFFD);
                else if (debug_form_is_printable(c.code_point))
                    out.append(text.substr(at, c.length));
                else
                    append_escape(out, c.code_point);
        }
        at += c.length;
    }
    out.push_back('"');
}

void debug_form_f32(std::string& out, float value) { append_float(out, value); }

void debug_form_f64(std::string& out, double value) { append_float(out, value); }

void debug_form_json(std::string& out, const JsonValue& value) {
    switch (value.kind()) {
        case JsonKind::Null:
            out += "Null";
            return;
        case JsonKind::Bool:
            out += value.bool_or(false) ? "Bool(true)" : "Bool(false)";
            return;
        case JsonKind::Number:
            out += "Number(";
            debug_form_f64(out, value.number_or(0));
            out.push_back(')');
            return;
        case JsonKind::String:
            out += "String(";
            debug_form_text(out, *value.as_string());
            out.push_back(')');
            return;
        case JsonKind::Array: {
            out += "Array([";
            bool first = true;
            for (const JsonValue& element : *value.as_array()) {
                if (!first) out += ", ";
                first = false;
                debug_form_json(out, element);
            }
            out += "])";
            return;
        }
        case JsonKind::Object: {
            out += "Object({";
            bool first = true;
            for (const JsonMember& member : *value.as_object()) {
                if (!first) out += ", ";
                first = false;
                debug_form_text(out, member.key);
                out += ": ";
                debug_form_json(out, member.value);
            }
            out += "})";
            return;
        }
    }
}
