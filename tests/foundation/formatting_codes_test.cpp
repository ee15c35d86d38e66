#include "foundation/formatting_codes.h"

#include <gtest/gtest.h>

namespace {

#define S "\xC2\xA7"  // the section sign

}  // namespace

TEST(StripFormattingCodes, DropsEachCodeWithItsCharacter) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {S "aGroen " S "lvet" S "r.", "Groen vet."},
        {"a" S, "a"},
        {S S "a", "a"},
        {S "#ff8800x", "x"},
        {S "#12", ""},
        {S "#zzzzzzok", "ok"},  // the six are not checked for being hexadecimal
        {S "\xE2\x98\x83" "x", "x"},  // a three-byte character goes whole
        {S "#\xC3\xAB\xC3\xAB\xC3\xAB\xC3\xAB\xC3\xAB\xC3\xAB" "x", "x"},  // six characters, not six bytes
        {"zo\xC3\xAB " S "c\xF0\x9F\x98\x80", "zo\xC3\xAB \xF0\x9F\x98\x80"},
        {"\xFF" S "a\xFE", "\xFF\xFE"},  // broken bytes pass through as they are
        {"\xC2" S "ax", "\xC2x"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(strip_formatting_codes(in), out) << in;
}

TEST(FontLastFormatCodes, KeepsTheLastColourAndTheStylesAfterIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"geen codes", ""},
        {S "lbold " S "cred " S "oitalic", S "c" S "o"},
        {S "a" S "l" S "r", ""},
        {S "A" S "L", S "A" S "L"},
        {"x" S, ""},
        {S "b" S, S "b"},
        {S "#00ff00x", ""},
        {S "e" S "#00ff00x", S "e"},
        {S "e" S "#00ff00" S "n", S "e" S "n"},
        {S "k" S "m" S "9", S "9"},
        {S S "a", ""},  // the second sign is the first one's code character
        {S "\xC3\xA9" S "l", S "l"},
        {S "zx" S "3" S "Z", S "3"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(font_last_format_codes(in), out) << in;
}
