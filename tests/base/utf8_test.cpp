/*
 * Pins down how UTF-8 text is decoded, checked, encoded and repaired. Table cases put the decoder
 * next to the whole-text check and the length function, so the three cannot drift apart on broken
 * input. Encoding is checked by appending a code point and decoding it again from offset 1. The
 * repairing function is compared with Python's own decoder, by sending hex lines to a child
 * process and matching its answers line by line.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/process.h"
#include "support/platform_skip.h"

namespace {

struct DecodeCase {
    // A plain C string, so the text ends at the first NUL; the case with a NUL inside therefore
    // stands outside the table.
    const char* bytes;
    bool whole_text_valid;
    Utf8Char first;  // what utf8_decode finds at the start
};

}  // namespace

TEST(Utf8Decode, SplitsBrokenInputIntoMaximalPieces) {
    const DecodeCase cases[] = {
        {"A", true, {U'A', 1, true}},
        {"\x7F", true, {0x7F, 1, true}},
        {"\xC2\x80", true, {0x80, 2, true}},
        {"\xDF\xBF", true, {0x7FF, 2, true}},
        {"\xE0\xA0\x80", true, {0x800, 3, true}},
        {"\xED\x9F\xBF", true, {0xD7FF, 3, true}},
        {"\xEF\xBF\xBF", true, {0xFFFF, 3, true}},
        {"\xF0\x90\x80\x80", true, {0x10000, 4, true}},
        {"\xF4\x8F\xBF\xBF", true, {0x10FFFF, 4, true}},
        // Java's modified UTF-8 writes NUL as C0 80 and supplementary characters as
        // surrogate pairs; neither is UTF-8, and each byte is its own broken piece.
        {"\xC0\x80", false, {0xFFFD, 1, false}},
        {"\xED\xA0\xBD\xED\xB8\x80", false, {0xFFFD, 1, false}},
        {"\xE0\x9F\xBF", false, {0xFFFD, 1, false}},      // overlong
        {"\xF0\x8F\xBF\xBF", false, {0xFFFD, 1, false}},  // overlong
        {"\xF4\x90\x80\x80", false, {0xFFFD, 1, false}},  // above U+10FFFF
        {"\xF5\x80", false, {0xFFFD, 1, false}},
        {"\x80", false, {0xFFFD, 1, false}},
        // A lead byte takes along the continuation bytes that could still complete it.
        {"\xE2\x82", false, {0xFFFD, 2, false}},
        {"\xE2\x82" "A", false, {0xFFFD, 2, false}},
        {"\xF0\x9F\x98", false, {0xFFFD, 3, false}},
        {"\xF1\x80\x80\xC3\xA9", false, {0xFFFD, 3, false}},
    };
    for (const DecodeCase& c : cases) {
        // The length comes from the terminating NUL, so a sequence cut short really is the end of
        // the text.
        const std::string_view text = c.bytes;
        EXPECT_EQ(text_is_utf8(text), c.whole_text_valid) << text;
        const Utf8Char got = utf8_decode(text, 0);
        EXPECT_EQ(got.code_point, c.first.code_point) << text;
        EXPECT_EQ(got.length, c.first.length) << text;
        EXPECT_EQ(got.valid, c.first.valid) << text;
        // The length function must step as far as the decoder does on broken input too: "\xE2\x82"
        // counts as 2 in both.
        EXPECT_EQ(utf8_char_length(text, 0), c.first.length) << text;
    }
    // The validity check skips ASCII a word at a time: a bad byte after a long
    // ASCII run, and a sequence cut at the very end, are still found.
    EXPECT_FALSE(text_is_utf8("abcdefghijklmnop\xFF"));
    EXPECT_FALSE(text_is_utf8("abcdefgh\xE2\x82"));
    EXPECT_TRUE(text_is_utf8("abcdefgh\xE2\x82\xAC" "abcdefgh"));
    // The explicit length 3 keeps the NUL and the "b" in the view; built from the literal alone it
    // would end after "a".
    EXPECT_TRUE(text_is_utf8(std::string_view("a\0b", 3)));
}

TEST(Utf8Append, EncodesEveryLengthAndDecodesBack) {
    // The values sit at the edges where the length changes: 0x7F is the last with one byte, 0x80
    // the first with two.
    const std::pair<char32_t, std::string_view> cases[] = {
        {0x00, std::string_view("\0", 1)},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFD, "\xEF\xBF\xBD"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& [code_point, bytes] : cases) {
        // The leading "x" shows that appending keeps what is already there, and makes the decoder
        // start at an offset other than 0.
        std::string out = "x";
        utf8_append(out, code_point);
        EXPECT_EQ(out, "x" + std::string(bytes)) << static_cast<uint32_t>(code_point);
        const Utf8Char back = utf8_decode(out, 1);
        EXPECT_TRUE(back.valid);
        EXPECT_EQ(back.code_point, code_point);
        // The "x" is not counted: for 0x800 the string holds 4 bytes and the length is 3.
        EXPECT_EQ(back.length, out.size() - 1);
    }
    EXPECT_EQ(kUtf8Replacement, "\xEF\xBF\xBD");
}

TEST(Utf8Lossy, MatchesPythonReplaceOnRandomFragments) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    // Pieces that make valid, truncated, overlong, surrogate and out-of-range forms.
    const std::vector<std::string> pieces = {
        "a", "\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\x80",
        "\xBF", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5", "\xFF", "\xE0\xA0",
        "\xC2\xA7"};
    // A fixed seed, with plain remainders instead of a library distribution, gives the same inputs
    // under every standard library.
    std::mt19937 rng(0x1111);
    std::vector<std::string> inputs;
    std::string hex_lines;
    for (int n = 0; n < 300; ++n) {
        std::string s;
        // Gives 0 to 11 pieces; an empty input is wanted too and becomes an empty line.
        const int count = static_cast<int>(rng() % 12);
        // Neighbours can join up: "\xC3" followed by "\x80" makes one valid character.
        for (int i = 0; i < count; ++i) s += pieces[rng() % pieces.size()];
        inputs.push_back(s);
        // Hex keeps the "\n" piece from splitting a line. The bytes must be unsigned, because a
        // negative char would index before the digits.
        for (unsigned char c : s) hex_lines += "0123456789abcdef"[c >> 4], hex_lines += "0123456789abcdef"[c & 15];
        hex_lines += '\n';
    }
    ProcessOptions options;
    options.program = "python3";
    options.args = {"-c",
                    "import sys\n"
                    "for l in sys.stdin:\n"
                    "    sys.stdout.write(bytes.fromhex(l.strip()).decode('utf-8', 'replace').encode('utf-8').hex() + '\\n')\n"};
    options.stdin_mode = options.stdout_mode = StdioMode::Pipe;
    auto child = process_start(options);
    ASSERT_TRUE(child.ok());
    auto out = process_communicate(child.value(), hex_lines);
    ASSERT_TRUE(out.ok());
    std::vector<std::string> expected;
    size_t start = 0;
    for (size_t i = 0; i < out->out.size(); ++i)
        if (out->out[i] == '\n') {
            expected.push_back(out->out.substr(start, i - start));
            start = i + 1;
        }
    // Must hold before the loop below, which indexes both lists with the same number.
    ASSERT_EQ(expected.size(), inputs.size());
    for (size_t n = 0; n < inputs.size(); ++n) {
        std::string got;
        for (unsigned char c : utf8_lossy(inputs[n]))
            got += "0123456789abcdef"[c >> 4], got += "0123456789abcdef"[c & 15];
        EXPECT_EQ(got, expected[n]) << n;
    }
}
