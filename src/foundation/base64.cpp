/*
 * Decodes base64 through a 256-entry table built at compile time, which gives for each byte its
 * 6-bit value, a skip mark or a failure mark. The decoder gathers values in one accumulator and
 * emits three bytes per four characters. The first bad byte ends it with an error and no partial
 * output.
 */
#include "foundation/base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr uint8_t kBase64Skip = 0xFE;
constexpr uint8_t kBase64Bad = 0xFF;

constexpr std::array<uint8_t, 256> base64_values() {
    std::array<uint8_t, 256> values{};
    for (uint8_t& v : values) v = kBase64Bad;
    for (int i = 0; i < 26; ++i) {
        values[size_t('A' + i)] = uint8_t(i);
        values[size_t('a' + i)] = uint8_t(26 + i);
    }
    for (int i = 0; i < 10; ++i) values[size_t('0' + i)] = uint8_t(52 + i);
    values['+'] = values['-'] = 62;
    values['/'] = values['_'] = 63;
    // The vertical tab is not among the blanks: it fails like any other stray byte.
    for (char c : {' ', '\t', '\n', '\f', '\r', '='}) values[size_t(uint8_t(c))] = kBase64Skip;
    return values;
}

constexpr std::array<uint8_t, 256> kBase64Values = base64_values();

}  // namespace

Result<std::string> base64_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t group = 0;
    int count = 0;
    for (char c : text) {
        const uint8_t value = kBase64Values[uint8_t(c)];
        if (value == kBase64Skip) continue;
        if (value == kBase64Bad) return other_error("geen geldige base64-tekst");
        group = (group << 6) | value;
        if (++count == 4) {
            out += char(group >> 16);
            out += char(group >> 8);
            out += char(group);
            group = 0;
            count = 0;
        }
    }
    // One character carries only 6 bits, too few for a byte. Two give one byte and three give two:
    // "TWE" is 19, 22, 4, so group is 79236, and the shifts by 10 and 2 give 77 and 97, "Ma".
    if (count == 1) return other_error("geen geldige base64-tekst");
    // The unused low bits of a short last group are not looked at.
    if (count == 2) out += char(group >> 4);
    if (count == 3) {
        out += char(group >> 10);
        out += char(group >> 2);
    }
    return out;
}
