// The text check, the repair and the character steps must agree with each other on
// any bytes: repaired text is valid and stays as it is, valid text is left alone, and
// decoding then encoding valid text gives the same bytes back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/fuzz_agree.h"
#include "base/utf8.h"

int utf8_fuzz_one_input(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool valid = text_is_utf8(text);

    const std::string repaired = utf8_lossy(text);
    agree(text_is_utf8(repaired));
    agree(utf8_lossy(repaired) == repaired);
    agree((repaired == text) == valid);

    std::string again;
    size_t broken_pieces = 0;
    for (size_t at = 0; at < text.size();) {
        const Utf8Char ch = utf8_decode(text, at);
        agree(ch.length >= 1 && ch.length <= 4 && ch.length <= text.size() - at);
        agree(ch.length == utf8_char_length(text, at));
        if (ch.valid) {
            utf8_append(again, ch.code_point);
            agree(std::string_view(again).substr(again.size() - ch.length) == text.substr(at, ch.length));
        } else {
            agree(ch.code_point == 0xFFFD);
            again += kUtf8Replacement;
            ++broken_pieces;
        }
        at += ch.length;
    }
    agree(again == repaired);
    agree(valid == (broken_pieces == 0));
    return 0;
}
