// Text from servers (chat, titles, sign lines) goes through the formatting-code
// helpers and the UTF-8 repair: none may crash, and each keeps its promises on any
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "support/fuzz_agree.h"
#include "foundation/formatting_codes.h"

namespace {

bool valid_utf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = utf8_char_length(text, i);
        // A replacement-sized piece of 1 byte that is not ASCII is a broken byte.
        if (n == 1 && static_cast<uint8_t>(text[i]) >= 0x80) return false;
        if (n > 1 && utf8_lossy(text.substr(i, n)) != text.substr(i, n)) return false;
        i += n;
    }
    return true;
}

}  // namespace

int formatting_codes_fuzz_one_input(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string stripped = strip_formatting_codes(text);
    agree(stripped.size() <= text.size());
    // Valid text stays valid: codes are removed whole characters at a time.
    const std::string repaired = utf8_lossy(text);
    agree(valid_utf8(repaired));
    agree(utf8_lossy(repaired) == repaired);
    agree(valid_utf8(strip_formatting_codes(repaired)));

    // The carried codes are section-sign pairs only, at most one colour, first.
    const std::string codes = font_last_format_codes(text);
    agree(codes.size() % 3 == 0);
    for (size_t i = 0; i < codes.size(); i += 3) {
        agree(codes.compare(i, 2, "\xC2\xA7") == 0);
        const char c = static_cast<char>(codes[i + 2] | 0x20);
        const bool colour = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        agree(colour ? i == 0 : (c >= 'k' && c <= 'o'));
    }
    return 0;
}
