/*
 * Holds the text helpers to fixed tables and to Python's decoder. Two tests push tables of input
 * and expected output through strip_formatting_codes and font_last_format_codes, printing the
 * input when a row fails. The third glues random byte fragments together, sends them as hex lines
 * to a python3 child process, and compares its answers with utf8_lossy by position, so the order
 * of inputs and output lines has to stay the same.
 */
#include "font.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/process.h"

namespace {

// A separate literal, joined to its neighbours by the compiler. Written as one literal,
// "\xC2\xA7a" would read the a as a further hex digit of the escape.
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
    // A colour drops the styles before it: bold, red, italic leaves red and italic. A # colour is
    // not reported and leaves an earlier code standing, as the e rows show, and the letter case of
    // a code is kept.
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

TEST(Utf8Lossy, MatchesPythonReplaceOnRandomFragments) {
    // Pieces that make valid, truncated, overlong, surrogate and out-of-range forms.
    const std::vector<std::string> pieces = {
        "a", "\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\x80",
        "\xBF", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5", "\xFF", "\xE0\xA0",
        "\xC2\xA7"};
    std::mt19937 rng(0x1111);
    std::vector<std::string> inputs;
    std::string hex_lines;
    for (int n = 0; n < 300; ++n) {
        std::string s;
        const int count = static_cast<int>(rng() % 12);
        for (int i = 0; i < count; ++i) s += pieces[rng() % pieces.size()];
        inputs.push_back(s);
        // Hex keeps a newline inside an input from splitting its line: "a\n" is sent as 610a.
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
    // Splitting by hand keeps empty lines, which an empty input gives and which still count as a
    // result.
    for (size_t i = 0; i < out->out.size(); ++i)
        if (out->out[i] == '\n') {
            expected.push_back(out->out.substr(start, i - start));
            start = i + 1;
        }
    // Must hold before the loop below uses n as an index into expected.
    ASSERT_EQ(expected.size(), inputs.size());
    for (size_t n = 0; n < inputs.size(); ++n) {
        std::string got;
        for (unsigned char c : utf8_lossy(inputs[n]))
            got += "0123456789abcdef"[c >> 4], got += "0123456789abcdef"[c & 15];
        EXPECT_EQ(got, expected[n]) << n;
    }
}
