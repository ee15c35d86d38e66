// Base64 as profile services write it: padded or not, wrapped, in either alphabet;
// and the texts that must fail.
#include "foundation/base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64Decode, ReadsBothAlphabetsAndSkipsBlanksAndPadding) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TWE", "Ma"},
        {"TQ==", "M"},
        {"TQ", "M"},
        {"T W\tF\nu\r\f", "Man"},
        {"=T=W=F=u=", "Man"},
        {"TW\nFu\nTWE", "ManMa"},
        // 0xfb 0xff 0xfe: "+/" in the standard alphabet, "-_" in the URL-safe one.
        {"+//+", "\xfb\xff\xfe"},
        {"-__-", "\xfb\xff\xfe"},
        {"-/_+", "\xfb\xff\xfe"},
        // The unused low bits of a short last group are ignored.
        {"TR", "M"},
        {"AAAA", std::string(3, '\0')},
    };
    for (const Case& c : cases) {
        const auto decoded = base64_decode(c.text);
        ASSERT_TRUE(decoded.ok()) << c.text;
        EXPECT_EQ(decoded.value(), c.bytes) << c.text;
    }
}

TEST(Base64Decode, RefusesStrayBytesAndALoneLastCharacter) {
    for (const std::string_view text : std::initializer_list<std::string_view>{"T", "TWFuT", "TWFuT===", "TW.u", "TW\vFu", "TW@u", "TWFu\xc3\xa9",
                                        std::string_view("TW\0u", 4)}) {
        const auto decoded = base64_decode(text);
        ASSERT_FALSE(decoded.ok()) << text;
        EXPECT_EQ(decoded.error().message, "geen geldige base64-tekst");
    }
}

}  // namespace
