/*
 * Pins the JSON reader, writer, object type, lookups, debug rendering and file reading to exact
 * results, so a change of one byte in a message or in written text shows up as a failing row. Most
 * tests reduce a parse to one string, either the compact text or the whole error with its byte
 * position, and compare that with a table. The object tests move, copy, grow and erase parts of a
 * parsed document, drop the document, and only then look at what was kept. The last two tests
 * start Python generators, read their length-prefixed records from a file and hold reader and
 * writer to the expected text in them.
 */
#include "foundation/json.h"
#include "foundation/json_file.h"
#include "support/platform_skip.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Gives the error text, or "ok: " plus the compact form when the text was accepted, so a row that
// expected an error shows what was read instead. The error kind is checked on the way, which means
// a table built on this helper covers it without a column of its own.
std::string parse_error(std::string_view text) {
    auto result = json_parse(text);
    if (result.ok()) return "ok: " + json_to_string(*result);
    EXPECT_EQ(result.error().kind, ErrorKind::InvalidData);
    return result.error().message;
}

// The counterpart of parse_error for texts that should be accepted: here the error carries the
// prefix, so a refusal can't pass for an expected compact form and the failing row still shows the
// reason.
std::string reparsed(std::string_view text) {
    auto result = json_parse(text);
    if (!result.ok()) return "error: " + result.error().message;
    return json_to_string(*result);
}

// Repeats open and close around inner: depth 2 with "[", "1" and "]" gives "[[1]]". Since open may
// be longer than one byte, the byte offset of inner is depth times open's length, which is how the
// positions in the depth test are worked out.
std::string nested(int depth, std::string_view open, std::string_view inner, std::string_view close) {
    std::string text;
    for (int i = 0; i < depth; i++) text += open;
    text += inner;
    for (int i = 0; i < depth; i++) text += close;
    return text;
}

// Builds the value directly instead of parsing it, so NaN can be tried too, which no accepted text
// yields. json_write appends, hence the fresh string.
std::string number_text(double x) {
    std::string out;
    json_write(JsonValue(x), out);
    return out;
}

}  // namespace

// Failures show values in the diagnostic rendering rather than as raw bytes.
void PrintTo(const JsonValue& value, std::ostream* os) { *os << json_debug_format(value); }

TEST(JsonParse, ErrorsCarryMessageAndBytePosition) {
    struct Case {
        // The views are made from plain literals and so end at the first NUL byte; a row with a
        // raw NUL in it would be silently cut short there.
        std::string_view text;
        std::string_view message;
    };
    const Case cases[] = {
        {"", "JSON-fout op positie 0: waarde verwacht"},
        {" \t\r\n", "JSON-fout op positie 4: waarde verwacht"},
        {"\xEF\xBB\xBF{}", "JSON-fout op positie 0: waarde verwacht"},  // a BOM is no whitespace
        {"\f1", "JSON-fout op positie 0: waarde verwacht"},
        {"+1", "JSON-fout op positie 0: waarde verwacht"},
        {".5", "JSON-fout op positie 0: waarde verwacht"},
        {"NaN", "JSON-fout op positie 0: waarde verwacht"},
        {"Infinity", "JSON-fout op positie 0: waarde verwacht"},
        {"-Infinity", "JSON-fout op positie 1: ongeldig getal"},
        {"[1,]", "JSON-fout op positie 3: waarde verwacht"},
        {"[,1]", "JSON-fout op positie 1: waarde verwacht"},
        {"[1,", "JSON-fout op positie 3: waarde verwacht"},
        {"{\"a\":}", "JSON-fout op positie 5: waarde verwacht"},
        {"[1-2]", "JSON-fout op positie 4: ongeldig getal"},
        {"-", "JSON-fout op positie 1: ongeldig getal"},
        {"1.2.3", "JSON-fout op positie 5: ongeldig getal"},
        {"1e", "JSON-fout op positie 2: ongeldig getal"},
        {"1e+", "JSON-fout op positie 3: ongeldig getal"},
        {"--1", "JSON-fout op positie 3: ongeldig getal"},
        {" 1e5.5 ", "JSON-fout op positie 6: ongeldig getal"},
        {"1+2", "JSON-fout op positie 3: ongeldig getal"},
        {"-.", "JSON-fout op positie 2: ongeldig getal"},
        {"1e5e5", "JSON-fout op positie 5: ongeldig getal"},
        {"tru", "JSON-fout op positie 0: onbekende waarde"},
        {"[nul]", "JSON-fout op positie 1: onbekende waarde"},
        {"  falsy", "JSON-fout op positie 2: onbekende waarde"},
        {"[truex]", "JSON-fout op positie 5: ',' of ']' verwacht"},
        {"[1 2]", "JSON-fout op positie 3: ',' of ']' verwacht"},
        {"[1", "JSON-fout op positie 2: ',' of ']' verwacht"},
        {"[1}", "JSON-fout op positie 2: ',' of ']' verwacht"},
        {"{\"a\":1 \"b\":2}", "JSON-fout op positie 7: ',' of '}' verwacht"},
        {"{\"a\":1", "JSON-fout op positie 6: ',' of '}' verwacht"},
        {"{\"a\":1]", "JSON-fout op positie 6: ',' of '}' verwacht"},
        {"{\"a\":1,}", "JSON-fout op positie 7: '\"' verwacht"},
        {"{a:1}", "JSON-fout op positie 1: '\"' verwacht"},
        {"{ ", "JSON-fout op positie 2: '\"' verwacht"},
        {"{\"a\" 1}", "JSON-fout op positie 5: ':' verwacht"},
        {"{\"a\"", "JSON-fout op positie 4: ':' verwacht"},
        {"\"abc", "JSON-fout op positie 4: tekst is niet afgesloten"},
        {"\"abc\\", "JSON-fout op positie 5: tekst is niet afgesloten"},
        {"\"a\\\"", "JSON-fout op positie 4: tekst is niet afgesloten"},
        {"[\"0123456789abcdefghij", "JSON-fout op positie 22: tekst is niet afgesloten"},
        {"\"a\\qb\"", "JSON-fout op positie 4: onbekende escape"},
        {"\"\\U0041\"", "JSON-fout op positie 3: onbekende escape"},
        {"\"\\u12\"", "JSON-fout op positie 3: ongeldige \\u-code"},
        {"\"\\u12", "JSON-fout op positie 3: ongeldige \\u-code"},
        {"\"\\u00g0\"", "JSON-fout op positie 3: ongeldige \\u-code"},
        {"\"\\u-123\"", "JSON-fout op positie 3: ongeldige \\u-code"},
        {"\"\\u1+23\"", "JSON-fout op positie 3: ongeldige \\u-code"},
        {"\"\\uD83D\\u12\"", "JSON-fout op positie 9: ongeldige \\u-code"},
        {"\"\\u\xC3\xA9\xC3\xA9\"", "JSON-fout op positie 3: ongeldige \\u-code"},
        {"[\"\xC3\"]", "JSON-fout op positie 4: tekst is geen geldige UTF-8"},
        {"\"\xC0\xAF\"", "JSON-fout op positie 4: tekst is geen geldige UTF-8"},          // overlong
        {"\"\xE0\x80\xAF\"", "JSON-fout op positie 5: tekst is geen geldige UTF-8"},      // overlong
        {"\"\xED\xA0\x80\"", "JSON-fout op positie 5: tekst is geen geldige UTF-8"},      // surrogate
        {"\"\xF4\x90\x80\x80\"", "JSON-fout op positie 6: tekst is geen geldige UTF-8"},  // above U+10FFFF
        {"\"\x80\"", "JSON-fout op positie 3: tekst is geen geldige UTF-8"},
        {"\"\xFF\"", "JSON-fout op positie 3: tekst is geen geldige UTF-8"},
        {"\"abcdefghijklmn\xC3\"", "JSON-fout op positie 17: tekst is geen geldige UTF-8"},
        // A lead byte followed by an escape's output is still broken.
        {"\"\xC3\\u00e9\"", "JSON-fout op positie 9: tekst is geen geldige UTF-8"},
        {"{\"\xC3\":1}", "JSON-fout op positie 4: tekst is geen geldige UTF-8"},
        {"1 2", "JSON-fout op positie 2: onverwachte tekst na het einde"},
        {"{} x", "JSON-fout op positie 3: onverwachte tekst na het einde"},
        {"0x10", "JSON-fout op positie 1: onverwachte tekst na het einde"},
        {"[]]", "JSON-fout op positie 2: onverwachte tekst na het einde"},
        {"\xC3\xA9", "JSON-fout op positie 0: waarde verwacht"},
    };
    // EXPECT lets the remaining rows run after a mismatch; the input is printed because many rows
    // share the same message text.
    for (const Case& c : cases) EXPECT_EQ(parse_error(c.text), c.message) << "input: " << c.text;
}

TEST(JsonParse, AcceptedTextsAndTheirCompactForm) {
    struct Case {
        std::string_view text;
        std::string_view written;
    };
    const Case cases[] = {
        {" {\"b\": 1, \"a\": [true, null]} ", "{\"a\":[true,null],\"b\":1}"},
        {"{\"a\":1,\"a\":2}", "{\"a\":2}"},
        {"{\"a\":[1],\"b\":0,\"a\":{\"x\":null}}", "{\"a\":{\"x\":null},\"b\":0}"},
        {"-.5", "-0.5"},
        {"007", "7"},
        {"1.", "1"},
        {"-0", "0"},
        {"1E+2", "100"},
        {"1e-2", "0.01"},
        {"[1e400,-1e400,1e-400]", "[null,null,0]"},
        {"123456789012345678901234567890", "123456789012345680000000000000"},
        {"\"\\uD83D\\uDE00\"", "\"\xF0\x9F\x98\x80\""},
        {"\"\\ud83d\\ude00\"", "\"\xF0\x9F\x98\x80\""},
        {"\"\\uD83D\"", "\"\xEF\xBF\xBD\""},
        {"\"\\uDC00\"", "\"\xEF\xBF\xBD\""},
        {"\"\\uD83Dx\"", "\"\xEF\xBF\xBDx\""},
        // A high surrogate followed by another escape: one U+FFFD for the pair.
        {"\"\\uD83D\\u0041B\"", "\"\xEF\xBF\xBD" "B\""},
        {"\"\\uD83D\\uD83D\\uDE00\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\"\\uD83D\\n\"", "\"\xEF\xBF\xBD\\n\""},
        {"\"\\u+041\"", "\"A\""},
        {"\"\\u00e9\\u00E9\\u20AC\"", "\"\xC3\xA9\xC3\xA9\xE2\x82\xAC\""},
        {"\"\\\"\\/\\\\\\b\\f\\n\\r\\t\"", "\"\\\"/\\\\\\u0008\\u000c\\n\\r\\t\""},
        {"\"a\nb\tc\x01\"", "\"a\\nb\\tc\\u0001\""},
        {"\"\\u0000\"", "\"\\u0000\""},
        {"\"<&>\"", "\"\\u003c\\u0026\\u003e\""},
        {"\"/\xC3\xA9\x7F\"", "\"/\xC3\xA9\x7F\""},
        {"[[],{},\"\",0]", "[[],{},\"\",0]"},
        {"\t\r\n true \n", "true"},
        {"{\"\":{\"\":[]}}", "{\"\":{\"\":[]}}"},
    };
    for (const Case& c : cases) EXPECT_EQ(reparsed(c.text), c.written) << "input: " << c.text;
}

TEST(JsonParse, NumberValues) {
    // The fallback -12345 is a value that no row expects, so a refused text fails its own
    // comparison as well as the check on ok().
    auto number = [](std::string_view text) {
        auto result = json_parse(text);
        EXPECT_TRUE(result.ok()) << text;
        return result.ok() ? result->number_or(-12345) : -12345;
    };
    // Minus zero compares equal to zero and is written as "0", so neither == nor the compact form
    // could show a lost sign; only signbit does.
    EXPECT_TRUE(std::signbit(number("-0")));
    EXPECT_TRUE(std::signbit(number("-0.0e5")));
    EXPECT_TRUE(std::signbit(number("-1e-400")));
    EXPECT_FALSE(std::signbit(number("1e-400")));
    EXPECT_EQ(number("1e400"), std::numeric_limits<double>::infinity());
    // The exponent has more digits than a 64-bit integer can hold, so it must saturate and not
    // wrap around. With a zero mantissa the result stays 0 however large the exponent is, as the
    // next row shows.
    EXPECT_EQ(number("-1e999999999999999999999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(number("0e999999999999999999999"), 0.0);
    EXPECT_EQ(number("0.1"), 0.1);
    EXPECT_EQ(number("9007199254740993"), 9007199254740992.0);  // halfway, ties to even
    // Doubles are 2 apart here, so this number lies midway between ...994 and ...996. Halved,
    // those neighbours are 4503599627370497 and 4503599627370498; the tie goes to the even one, so
    // this row rounds up where the row above rounds down.
    EXPECT_EQ(number("9007199254740995"), 9007199254740996.0);
    // Half of the smallest subnormal is about 2.47032822920623272e-324. This text lies just above
    // it and rounds up to 5e-324; the next row, one less in the last digit, lies just below and
    // becomes 0.
    EXPECT_EQ(number("2.4703282292062328e-324"), 5e-324);
    EXPECT_EQ(number("2.4703282292062327e-324"), 0.0);
    // The border between the largest double and infinity lies near 1.79769313486231581e308. A last
    // digit of 8 stays under it and rounds down to the largest finite value, a 9 goes over it and
    // overflows.
    EXPECT_EQ(number("1.7976931348623158e308"), 1.7976931348623157e308);
    EXPECT_EQ(number("1.7976931348623159e308"), std::numeric_limits<double>::infinity());
    // The exponent cancels the scale of the digits here and in the next row: 10^-39 times 10^39,
    // and 10^41 times 10^-41. Both must come out as exactly 1, so long runs of zeros may not cost
    // any precision or range.
    EXPECT_EQ(number("0.000000000000000000000000000000000000001e39"), 1.0);
    EXPECT_EQ(number("100000000000000000000000000000000000000000e-41"), 1.0);
}

// Signs inside a \u escape and the edges of the number grammar. Python's json module
// is strict JSON; where our reader is knowingly more lenient (a '+' standing in for the
// escape's first digit, a missing digit before or after the point, leading zeros) the
// row says so and Python's verdict is given beside it.
TEST(JsonParse, SignsInEscapesAndNumberEdgesAgainstPythonsVerdict) {
    // Python's verdict is written down by hand in each row; this test doesn't start Python. A row
    // that leaves out the fourth value gets lenient = false, so a new leniency has to be marked
    // openly or the row fails.
    struct Case {
        std::string_view text;
        std::string_view result;  // the compact form, or the whole error
        bool python_accepts;
        bool lenient = false;  // accepted by us although Python refuses it
    };
    const Case cases[] = {
        {"\"\\u0041\"", "ok: \"A\"", true},
        {"\"\\u+041\"", "ok: \"A\"", false, true},
        {"\"\\u-041\"", "JSON-fout op positie 3: ongeldige \\u-code", false},
        {"\"\\u 041\"", "JSON-fout op positie 3: ongeldige \\u-code", false},
        {"\"\\u0+41\"", "JSON-fout op positie 3: ongeldige \\u-code", false},
        {"\"\\u++41\"", "JSON-fout op positie 3: ongeldige \\u-code", false},
        {"\"\\u004\"", "JSON-fout op positie 3: ongeldige \\u-code", false},
        {"-0.5", "ok: -0.5", true},
        {"-.5", "ok: -0.5", false, true},
        {"1.", "ok: 1", false, true},
        {"01", "ok: 1", false, true},
        {".5", "JSON-fout op positie 0: waarde verwacht", false},
        {"+1", "JSON-fout op positie 0: waarde verwacht", false},
        {"-", "JSON-fout op positie 1: ongeldig getal", false},
        {"-.", "JSON-fout op positie 2: ongeldig getal", false},
        {"1e", "JSON-fout op positie 2: ongeldig getal", false},
        {"1e+5", "ok: 100000", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_error(c.text), c.result) << "input: " << c.text;
        const bool we_accept = json_parse(c.text).ok();
        // Acceptance must equal Python's verdict or a marked leniency. A text that Python accepts
        // and we refuse fails here too, since lenient can only widen what is expected.
        EXPECT_EQ(we_accept, c.python_accepts || c.lenient) << "input: " << c.text;
    }
}

// A value may have at most 64 arrays or objects around it. Sixty-five brackets with nothing inside
// still pass, because the innermost array holds no value that would sit at level 65; put a "1" in
// it and that byte, at position 65, is refused. With 66 empty arrays it is the last opening
// bracket that stands at position 65.
TEST(JsonParse, DepthLimit) {
    EXPECT_EQ(reparsed(nested(64, "[", "1", "]")), nested(64, "[", "1", "]"));
    EXPECT_EQ(parse_error(nested(65, "[", "1", "]")), "JSON-fout op positie 65: te diep genest");
    EXPECT_EQ(reparsed(nested(65, "[", "", "]")), nested(65, "[", "", "]"));
    EXPECT_EQ(parse_error(nested(66, "[", "", "]")), "JSON-fout op positie 65: te diep genest");
    // The position is where the value's parse began: after a colon or comma that is
    // before its whitespace; an array's first element comes after the array skipped it.
    EXPECT_EQ(parse_error(nested(64, "[", "{\"a\":  1}", "]")), "JSON-fout op positie 69: te diep genest");
    // The 0 is already one level too deep, so parsing stops at byte 65 and never gets to the
    // blanks after the comma.
    EXPECT_EQ(parse_error(nested(64, "[", "[0,  1]", "]")), "JSON-fout op positie 65: te diep genest");
    // Sixty-five times "[ " fills bytes 0 to 129 and inner's own blank is byte 130, so the 1
    // stands at 131: the blanks before a first element have been skipped by the time the depth is
    // checked.
    EXPECT_EQ(parse_error(nested(65, "[ ", " 1", "]")), "JSON-fout op positie 131: te diep genest");
    EXPECT_EQ(reparsed(nested(64, "{\"k\":", "{}", "}")), nested(64, "{\"k\":", "{}", "}"));
    // Unlike an empty array, an object needs a value after its colon, and here that "{}" is itself
    // the value with 65 objects around it. Each opening takes 5 bytes, so it starts at 65 * 5 =
    // 325.
    EXPECT_EQ(parse_error(nested(65, "{\"k\":", "{}", "}")), "JSON-fout op positie 325: te diep genest");
    // Arrays and objects count toward the same limit: 32 pairs make 64 levels in 32 * 6 = 192
    // bytes. The array at 192 is still allowed, its element at 193 is not.
    EXPECT_EQ(parse_error(nested(32, "[{\"k\":", "[1]", "}]")), "JSON-fout op positie 193: te diep genest");
    // Far deeper input is refused at the limit, not by running out of stack.
    EXPECT_EQ(parse_error(std::string(1000000, '[')), "JSON-fout op positie 65: te diep genest");
    EXPECT_EQ(parse_error(nested(200000, "{\"\":", "0", "}")), "JSON-fout op positie 260: te diep genest");
}

TEST(JsonParse, StringsWithMultiByteCharactersAndEscapesAtEveryWordOffset) {
    // The plain scan takes sixteen or eight bytes at a time: every stopping byte (a
    // multi-byte character, a quote, an escape) is tried at each place within a step,
    // as a key and as a text, with the input ending soon after and with enough blanks
    // after it for the quick look at a short text's first sixteen bytes.
    for (size_t offset = 0; offset < 18; offset++) {
        // Moves the interesting byte along from place 0 to 17, which passes both the eight and the
        // sixteen byte step and goes a little way into the next one.
        const std::string lead(offset, 'x');
        // source is what stands between the quotes in the JSON text, value is what must come out
        // after decoding. They differ only in the rows with an escape.
        const struct {
            std::string source;
            std::string value;
        } cases[] = {
            {lead + "\xC3\xA9" + lead, lead + "\xC3\xA9" + lead},
            {lead + "\xF0\x9F\x98\x80y\xC3\xA9", lead + "\xF0\x9F\x98\x80y\xC3\xA9"},
            {lead + "\\\"" + lead, lead + "\"" + lead},
            {lead + "\xC3\xA9\\u00e9" + lead, lead + "\xC3\xA9\xC3\xA9" + lead},
            {lead, lead},
            {lead + "\\n", lead + "\n"},
        };
        for (const std::string tail : {"", "                  "}) {
            for (const auto& c : cases) {
                auto value = json_parse("[\"" + c.source + "\",\"" + c.source + "\"]" + tail);
                // ASSERT and not EXPECT, because the lines below dereference the value; the same
                // goes for the member count, which must be 1 before begin() is read.
                ASSERT_TRUE(value.ok()) << offset << ": " << value.error().message;
                EXPECT_EQ(value->as_array()->at(0).string_or("?"), c.value) << offset;
                EXPECT_EQ(value->as_array()->at(1).string_or("?"), c.value) << offset;
                auto object = json_parse("{\"" + c.source + "\":\"" + c.source + "\"}" + tail);
                ASSERT_TRUE(object.ok()) << offset << ": " << object.error().message;
                ASSERT_EQ(object->as_object()->size(), 1u);
                EXPECT_EQ(object->as_object()->begin()->key, c.value) << offset;
                EXPECT_EQ(object->as_object()->begin()->value.string_or("?"), c.value) << offset;
            }
            // 0x28 can't continue the lead byte 0xC3. The opening quote, the offset bytes of lead,
            // the two bad bytes and the closing quote come to offset + 4, the position just past
            // the text.
            EXPECT_EQ(parse_error("\"" + lead + "\xC3\x28\"" + tail),
                      "JSON-fout op positie " + std::to_string(offset + 4) + ": tekst is geen geldige UTF-8");
            // Without a closing quote the blanks of tail belong to the text, so the error stands
            // at the end of the input: two bytes for "[\"", then lead, then tail.
            EXPECT_EQ(parse_error("[\"" + lead + tail),
                      "JSON-fout op positie " + std::to_string(offset + 2 + tail.size()) + ": tekst is niet afgesloten");
        }
    }
}

TEST(JsonParse, WhitespaceRunsOfEveryLengthBetweenTokensAndAtTheEnd) {
    // Runs are skipped a word at a time: every length around a word and two, of each
    // kind of blank, between all tokens and up to the end of the input; a byte that
    // only looks like a blank (vertical tab, form feed) stops the run where it stands.
    for (const std::string unit : {" ", "\n", "\t", "\r\n", "\n  "}) {
        for (size_t length = 0; length <= 20; length++) {
            std::string run;
            while (run.size() < length) run += unit;
            // Cuts the run to the exact length, in the middle of a unit if need be: "\r\n" at
            // length 3 gives "\r\n\r". Without the cut, units of two or three bytes would skip
            // some lengths.
            run.resize(length);
            const std::string text = run + "[" + run + "1" + run + "," + run + "{" + run + "\"k\"" + run + ":" + run +
                                     "\"v\"" + run + "}" + run + "]" + run;
            EXPECT_EQ(reparsed(text), "[1,{\"k\":\"v\"}]") << length;
            for (const char* odd : {"\v", "\f"})
                EXPECT_EQ(parse_error("[" + run + odd + "]"),
                          "JSON-fout op positie " + std::to_string(1 + length) + ": waarde verwacht")
                    << length;
        }
    }
}

TEST(JsonParse, ManyUnsortedMembersWithRepeatsKeepTheLastOfEachKey) {
    // Keys in a scrambled order with every fifth one repeated later: the object holds
    // each key once, sorted by bytes, with the value written last.
    std::string text = "{";
    // The map is the model to compare with: assigning again to a key keeps the last value, and
    // std::string orders by unsigned bytes, so "block_10" comes before "block_2" just as in the
    // object.
    std::map<std::string, int> expected;
    for (int i = 0; i < 600; i++) {
        // 7919 shares no factor with 500, so the first 500 rounds visit each key once in scrambled
        // order and the last 100 repeat the keys of rounds 0 to 99. Key 0, for example, is written
        // with 0 and again with 500, and 500 must remain.
        const int k = (i * 7919) % 500;
        const std::string key = "minecraft:block_" + std::to_string(k);
        text += (i ? "," : "") + ("\"" + key + "\":" + std::to_string(i));
        expected[key] = i;
    }
    text += "}";
    auto value = json_parse(text);
    ASSERT_TRUE(value.ok()) << value.error().message;
    const JsonObject& object = *value->as_object();
    // Both sequences are walked in step below, so their sizes must agree first, or want could run
    // past the end of the map.
    ASSERT_EQ(object.size(), expected.size());
    auto want = expected.begin();
    for (const JsonMember& member : object) {
        EXPECT_EQ(member.key, want->first);
        EXPECT_EQ(member.value.number_or(-1), want->second) << member.key;
        ++want;
    }
}

TEST(JsonParse, ErrorAfterManyMembersReleasesEverything) {
    // Built values on the shared stacks must not leak or be reused after a failure.
    std::string text = "[";
    for (int i = 0; i < 1000; i++) text += "{\"key" + std::to_string(i) + "\":[\"a long string value here\",{}]},";
    // Breaks off inside an array inside an object inside the outer array, with a thousand finished
    // objects already built. The offending '}' is the last byte but one, hence size() - 2 below.
    text += "{\"x\":[1,2,}]";
    EXPECT_EQ(parse_error(text), "JSON-fout op positie " + std::to_string(text.size() - 2) + ": waarde verwacht");
}

TEST(JsonWrite, Numbers) {
    struct Case {
        double value;
        std::string text;
    };
    // The writer spells numbers out without an exponent, at both ends of the range: the largest
    // double takes 17 digits and 292 zeros, and 5e-324 has 323 zeros after the point before its 5.
    // JSON has no infinity or NaN, so these become null. The literal 9007199254740993.0 is already
    // ...992 as a double before the writer sees it.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {123.0, "123"},
        {-42.0, "-42"},
        {8999999999999999.0, "8999999999999999"},
        {-8999999999999999.0, "-8999999999999999"},
        {9e15, "9000000000000000"},
        {9007199254740993.0, "9007199254740992"},
        {1e16, "10000000000000000"},
        {1.5e-7, "0.00000015"},
        {0.1, "0.1"},
        {-0.1, "-0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.5, "1.5"},
        {123456.789, "123456.789"},
        {1e21, "1000000000000000000000"},
        {1.7976931348623157e308,
         "17976931348623157" + std::string(292, '0')},
        {5e-324, "0." + std::string(323, '0') + "5"},
        {-2.2250738585072014e-308, "-0." + std::string(307, '0') + "22250738585072014"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

TEST(JsonWrite, StringEscapes) {
    std::string all_controls;
    // Pushed one at a time because the first is NUL, which would end a string built from a
    // literal.
    for (int c = 0; c < 0x20; c++) all_controls.push_back(static_cast<char>(c));
    std::string out;
    json_write_string(all_controls, out);
    EXPECT_EQ(out,
              "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\u0008\\t\\n\\u000b\\u000c\\r"
              "\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019"
              "\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f\"");
    // Text already in the output must stay in front, since json_write_string appends. The row
    // after it also shows what is left as it is: the slash, DEL and multi-byte characters.
    out = "prefix:";
    json_write_string("<&>\"\\/ \x7F\xC3\xA9\xF0\x9F\x98\x80 plain", out);
    EXPECT_EQ(out, "prefix:\"\\u003c\\u0026\\u003e\\\"\\\\/ \x7F\xC3\xA9\xF0\x9F\x98\x80 plain\"");
    out.clear();
    json_write_string("", out);
    EXPECT_EQ(out, "\"\"");
}

TEST(JsonWrite, WritesTreesCompactlyInKeyOrderAndAppends) {
    JsonObject inner;
    inner["z"] = JsonValue(false);
    // 0xC3 is above 'z' (0x7A) only when bytes are compared as unsigned; as signed chars it would
    // be negative and this key would come first.
    inner["\xC3\xA9"] = JsonValue(1);  // bytes above ASCII sort after 'z'
    inner["ab"] = JsonValue(nullptr);
    inner["a"] = JsonValue("x");
    inner[""] = JsonValue(JsonArray{JsonValue(1.5), JsonValue(JsonObject()), JsonValue(JsonArray())});
    JsonValue value(JsonArray{JsonValue(std::move(inner)), JsonValue(true)});
    // The bracket stands for text the caller wrote earlier and has no closing partner. Dropping
    // that one byte must leave exactly what json_to_string gives for the same value.
    std::string out = "[";
    json_write(value, out);
    EXPECT_EQ(out, "[[{\"\":[1.5,{},[]],\"a\":\"x\",\"ab\":null,\"z\":false,\"\xC3\xA9\":1},true]");
    EXPECT_EQ(json_to_string(value), out.substr(1));
}

TEST(JsonObject, SortedUniqueMembers) {
    // Members arrive unsorted and with repeats, and the later one wins: "b" keeps 3 over 1 and "a"
    // keeps 5 over 2. find depends on the sorted, unique order, so the calls that insert and erase
    // below have to keep it as well.
    JsonObject object = JsonObject::from_members({
        {"b", JsonValue(1)}, {"a", JsonValue(2)}, {"b", JsonValue(3)}, {"ab", JsonValue(4)}, {"a", JsonValue(5)},
    });
    std::vector<std::string> keys;
    for (const JsonMember& member : object) keys.push_back(member.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "ab", "b"}));
    EXPECT_EQ(object.find("a")->number_or(0), 5);
    EXPECT_EQ(object.find("b")->number_or(0), 3);
    EXPECT_EQ(object.find("c"), nullptr);

    object.insert_or_assign("aa", JsonValue("new"));
    object.insert_or_assign("a", JsonValue("replaced"));
    EXPECT_EQ(json_to_string(JsonValue(object)), "{\"a\":\"replaced\",\"aa\":\"new\",\"ab\":4,\"b\":3}");
    EXPECT_TRUE(object.erase("aa"));
    EXPECT_FALSE(object.erase("aa"));
    EXPECT_EQ(object.size(), 3u);
}

TEST(JsonObject, ParsedObjectsOutliveTheirDocumentAndGrowOnTheirOwn) {
    // A parsed document's small objects share storage; what is moved or copied out,
    // or grown past its parsed size, must stay whole after the document is gone.
    JsonValue doc = MUST(json_parse(R"({"a":{"x":1,"y":"a text longer than a short one","z":{"deep":[{"w":2}]}},)"
                                    R"("b":[{"k":true},{"k":false}],"c":{"q":null,"r":"s"},"d":{"e":{}}})"));
    // Four ways out of the document are prepared while it still exists: a subtree moved out, an
    // element copied, an object grown far past its parsed size and then moved, and one emptied in
    // place.
    JsonValue moved = std::move(*json_get(doc, "a"));
    JsonValue copied = doc["b"][1];
    JsonObject& grown = *json_get(doc, "c")->as_object();
    // Forty new keys join "q" and "r", and then "q" goes, which leaves the 41 members counted
    // below.
    for (int i = 0; i < 40; i++) grown["m" + std::to_string(i)] = JsonValue(i);
    EXPECT_TRUE(grown.erase("q"));
    EXPECT_FALSE(grown.erase("q"));
    // From here on the object belongs to kept_grown. The reference grown still points at the place
    // inside doc that was moved from, so the checks below go through kept_grown.
    JsonValue kept_grown = std::move(*json_get(doc, "c"));
    JsonObject& erased_in_place = *json_get(doc, "d")->as_object();
    EXPECT_TRUE(erased_in_place.erase("e"));
    EXPECT_TRUE(erased_in_place.empty());
    // Gives up the document before the checks. Done any later, a kept value that still leaned on
    // the document's storage could go unnoticed.
    doc = JsonValue();

    EXPECT_EQ(json_to_string(moved), R"({"x":1,"y":"a text longer than a short one","z":{"deep":[{"w":2}]}})");
    EXPECT_EQ(json_to_string(copied), R"({"k":false})");
    const JsonObject& object = *kept_grown.as_object();
    EXPECT_EQ(object.size(), 41u);
    EXPECT_EQ(object.find("r")->string_or(""), "s");
    EXPECT_EQ(object.find("m39")->number_or(-1), 39);
    EXPECT_TRUE(std::is_sorted(object.begin(), object.end(),
                               [](const JsonMember& a, const JsonMember& b) { return a.key < b.key; }));

    // A repeated key's earlier object is given up while the document is still read.
    EXPECT_EQ(reparsed(R"([{"a":{"x":{}},"a":{"y":2}},{"b":{"z":1},"b":3}])"), R"([{"a":{"y":2}},{"b":3}])");

    // Assigning over a parsed object and clearing one give their members back too.
    JsonValue again = MUST(json_parse(R"([{"a":{"b":1}},{"c":2}])"));
    (*again.as_array())[0] = (*again.as_array())[1];
    (*again.as_array())[1].as_object()->clear();
    // The first object was replaced by a copy of the second, so clearing the second afterwards
    // must leave "c" standing in the first.
    EXPECT_EQ(json_to_string(again), R"([{"c":2},{}])");
}

TEST(JsonObject, ChangesDeepInsideSmallReadObjectsAreFreedWithTheDocument) {
    // Objects whose subtree owns no memory are freed without a visit to their members,
    // so every change below must be seen; under the sanitizers a missed one leaks, and
    // a miscounted arena is freed while an object still uses it.
    constexpr std::string_view text = R"({"a":{"b":{"c":{"d":1}},"e":"x"},"f":{"g":{"h":true}},"i":{"j":{"k":2}},)"
                                      R"("l":{"m":{"n":null}},"o":{"p":{"q":"r"}}})";
    const std::string long_text(40, 'y');
    JsonValue doc = MUST(json_parse(text));
    // Three levels down, the number is replaced by a text that needs memory of its own. The
    // objects above it aren't touched directly, yet freeing them has to reach this text.
    JsonValue& c = *json_get(*json_get(*json_get(doc, "a"), "b"), "c");
    (*c.as_object())["d"] = JsonValue(long_text);
    (*json_get(doc, "f")->as_object())["g"] = MUST(json_parse(R"([{"s":"a text of more than sixteen bytes"}])"));
    // The moved value leaves an empty object behind and not a null, which is why "i":{} appears in
    // the expected text.
    JsonValue moved = std::move(*json_get(doc, "i"));
    EXPECT_TRUE(json_get(doc, "l")->as_object()->find("m")->as_object()->erase("n"));
    json_get(doc, "o")->as_object()->insert_or_assign("p", JsonValue(long_text));
    // Written before the document is dropped and compared after it, so the comparison covers the
    // changes while the drop is left to the sanitizers.
    const std::string written = json_to_string(doc);
    doc = JsonValue();
    EXPECT_EQ(written, R"({"a":{"b":{"c":{"d":")" + long_text + R"("}},"e":"x"},)"
                       R"("f":{"g":[{"s":"a text of more than sixteen bytes"}]},"i":{},"l":{"m":{}},"o":{"p":")" +
                           long_text + R"("}})");
    EXPECT_EQ(json_to_string(moved), R"({"j":{"k":2}})");

    // Values moved between two documents' small objects stay whole when either goes.
    JsonValue first = MUST(json_parse(R"({"a":{"b":{"c":"one"}}})"));
    JsonValue second = MUST(json_parse(R"({"a":{"b":{"c":"two"}}})"));
    // The two inner objects trade places between documents that were read separately. With first
    // gone, second must still show "one", a value that was read as part of first.
    std::swap(*json_get(*json_get(first, "a"), "b"), *json_get(*json_get(second, "a"), "b"));
    first = JsonValue();
    EXPECT_EQ(json_to_string(second), R"({"a":{"b":{"c":"one"}}})");
}

TEST(JsonLookup, GetIndexAndTheSharedNull) {
    JsonValue doc = MUST(json_parse("{\"a\":{\"b\":[10,\"x\"]},\"n\":null}"));
    ASSERT_NE(json_get(doc, "a"), nullptr);
    // Chains may run through anything that is absent: a lookup that fails gives the shared null,
    // and a lookup in that gives it again, so no step needs a check. json_get is the one that
    // tells absence apart, by returning nullptr.
    EXPECT_EQ(json_index(json_index(doc, "a"), "b")[1].string_or(""), "x");
    EXPECT_EQ(doc["a"]["b"][0].number_or(0), 10);
    EXPECT_TRUE(json_index(doc, "n").is_null());
    EXPECT_NE(&json_index(doc, "n"), &json_null());  // a present null is the member itself

    JsonValue number(5);
    EXPECT_EQ(json_get(number, "a"), nullptr);
    EXPECT_EQ(json_get(doc, "missing"), nullptr);
    EXPECT_EQ(json_get(doc, "A"), nullptr);
    // Addresses are compared, since is_null() would also hold for a member that is present with
    // the value null. A wrong type, a missing key, an index past the end and a text key on an
    // array all end at the same shared object.
    EXPECT_EQ(&json_index(number, "a"), &json_null());
    EXPECT_EQ(&json_index(doc, "missing"), &json_null());
    EXPECT_EQ(&doc["a"]["b"][7], &json_null());
    EXPECT_EQ(&doc["a"]["b"]["x"], &json_null());
    EXPECT_TRUE(json_null().is_null());

    // json_get on a document that may be changed gives a pointer into it, so the new member is
    // visible through doc itself.
    JsonValue* inner = json_get(doc, "a");
    (*inner->as_object())["c"] = JsonValue(true);
    EXPECT_TRUE(doc["a"]["c"].bool_or(false));
}

TEST(JsonValue, CloneIsDeepAndVariantsKeepTheirOrder) {
    JsonValue original = MUST(json_parse("{\"list\":[1,{\"s\":\"text\"}],\"flag\":true}"));
    JsonValue copy = json_clone(original);
    // Equality alone would also hold for a copy that shares its parts with the original. The
    // change two levels down in the copy is what shows that they are separate.
    EXPECT_EQ(copy, original);
    (*json_get(copy, "list")->as_array())[1].as_object()->insert_or_assign("s", JsonValue("changed"));
    EXPECT_EQ(json_to_string(original), "{\"flag\":true,\"list\":[1,{\"s\":\"text\"}]}");
    EXPECT_NE(copy, original);

    EXPECT_EQ(JsonValue().kind(), JsonKind::Null);
    EXPECT_EQ(JsonValue(false).kind(), JsonKind::Bool);
    EXPECT_EQ(JsonValue(1u).kind(), JsonKind::Number);
    // A character pointer converts to bool more readily than to a string class, so this row guards
    // against a literal ending up as Bool.
    EXPECT_EQ(JsonValue("s").kind(), JsonKind::String);
    EXPECT_EQ(JsonValue(JsonArray()).kind(), JsonKind::Array);
    EXPECT_EQ(JsonValue(JsonObject()).kind(), JsonKind::Object);
    EXPECT_EQ(static_cast<int>(JsonKind::Object), 5);
}

TEST(JsonDebug, SingleAndMultiLine) {
    JsonValue value = MUST(json_parse("{\"b\":[true,null,\"q\\\"\\n\\u0001\"],\"a\":1.5,\"c\":1e16,\"d\":3,\"e\":{}}"));
    EXPECT_EQ(json_debug_format(value),
              "Object({\"a\": Number(1.5), \"b\": Array([Bool(true), Null, String(\"q\\\"\\n\\u{1}\")]), "
              "\"c\": Number(1e16), \"d\": Number(3.0), \"e\": Object({})})");
    EXPECT_EQ(json_debug_format(MUST(json_parse("[[],-0.00001]")), JsonDebugMode::MultiLine),
              "Array(\n"
              "    [\n"
              "        Array(\n"
              "            [],\n"
              "        ),\n"
              "        Number(\n"
              "            -1e-5,\n"
              "        ),\n"
              "    ],\n"
              ")");
    // The last argument is the starting indent level. The first line continues after "Format("
    // without indent, and the later lines are shifted four blanks further; the closing bracket of
    // Format is left to the caller.
    std::string out = "Format(";
    json_debug_format(MUST(json_parse("{\"k\":null}")), out, JsonDebugMode::MultiLine, 1);
    EXPECT_EQ(out, "Format(Object(\n        {\n            \"k\": Null,\n        },\n    )");
}

TEST(JsonReadFile, ReadsAndReportsTheFile) {
    ZARN_SKIP_ON_WINDOWS("starts mkdir and expects Linux's error texts");
    std::string dir = test_binary_path("/json_test_files");
    std::system(("mkdir -p '" + dir + "'").c_str());
    // The stream is a temporary that is destroyed at the end of its statement, so the bytes are
    // flushed and the file is closed before the path is handed back for reading.
    auto write_file = [&](const std::string& name, std::string_view bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
        return dir + "/" + name;
    };
    std::string good = write_file("good.json", "{\"servers\":[{\"ip\":\"localhost\"}]}\n");
    auto value = json_read_file(good);
    ASSERT_TRUE(value.ok()) << value.error().message;
    EXPECT_EQ(json_index(*value, "servers")[0]["ip"].string_or(""), "localhost");

    std::string missing = dir + "/missing.json";
    auto absent = json_read_file(missing);
    ASSERT_FALSE(absent.ok());
    EXPECT_EQ(absent.error().message, "kan " + missing + " niet lezen: No such file or directory (os error 2)");

    // A single 0xE9 is "é" in Latin-1 but an unfinished sequence in UTF-8. The message is the file
    // reader's, with the path and without a position, so the bytes are refused before the parser
    // could report its own UTF-8 error.
    std::string latin1 = write_file("latin1.json", "\"caf\xE9\"");
    auto not_utf8 = json_read_file(latin1);
    ASSERT_FALSE(not_utf8.ok());
    EXPECT_EQ(not_utf8.error().message, "kan " + latin1 + " niet lezen: stream did not contain valid UTF-8");

    auto folder = json_read_file(dir);
    ASSERT_FALSE(folder.ok());
    // Only the start is compared, so the system's own wording for reading a directory is left
    // open; rfind with position 0 tests for a prefix.
    EXPECT_EQ(folder.error().message.rfind("kan " + dir + " niet lezen: ", 0), 0u) << folder.error().message;

    // The file can be read but its text is broken, and the parser's message then comes through
    // unchanged, without the file's path.
    auto broken = json_read_file(write_file("broken.json", "{\"a\":}"));
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().message, "JSON-fout op positie 5: waarde verwacht");
}

namespace {

// expected holds either the compact text or a complete error message; the tests build the same
// kind of string from our result and compare the two.
struct CorpusCase {
    std::string input;
    std::string expected;
};

// Runs a generator under tests/tools with a fixed seed and reads its records:
// "IN <n>\n" + n bytes + "\nOUT <m>\n" + m bytes + "\n".
std::vector<CorpusCase> generated_corpus(const std::string& script, int seed, int count) {
    // Script and seed are part of the name, so the corpora of different seeds don't overwrite each
    // other and a failing one can be looked at afterwards.
    std::string path = test_binary_dir() + "/" + script + "_" + std::to_string(seed) + ".bin";
    std::string command = "python3 " + test_source_path("/tests/tools/") + script + ".py " + std::to_string(seed) +
                          " " + std::to_string(count) + " " + path;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(path, std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    std::string corpus = buffer.str();

    std::vector<CorpusCase> cases;
    size_t pos = 0;
    // Takes one record at pos and moves past it. For "IN 3\n[1]\nOUT 3\n[1]\n" the line ends at 4,
    // the length is 3, the bytes are 5 to 7 and pos becomes 4 + 1 + 3 + 1 = 9, the 'O' of the next
    // tag. Lengths are used instead of separators because the documents may contain line breaks
    // themselves.
    auto take = [&](std::string_view tag) {
        size_t line_end = corpus.find('\n', pos);
        // The search for the line end has to be tested first: compare throws when pos is past the
        // end, and a cut-off last record can leave pos there. Jumping to the end after damage also
        // makes the loop below stop.
        if (line_end == std::string::npos || corpus.compare(pos, tag.size(), tag) != 0) {
            ADD_FAILURE() << "damaged record in " << path;
            pos = corpus.size();
            return std::string();
        }
        size_t length = std::stoul(corpus.substr(pos + tag.size(), line_end - pos - tag.size()));
        std::string bytes = corpus.substr(line_end + 1, length);
        pos = line_end + 1 + length + 1;
        return bytes;
    };
    while (pos < corpus.size()) {
        // Two separate statements, because take moves pos and IN has to be read before OUT.
        std::string input = take("IN ");
        std::string expected = take("OUT ");
        cases.push_back({std::move(input), std::move(expected)});
    }
    EXPECT_EQ(cases.size(), static_cast<size_t>(count)) << path;
    return cases;
}

}  // namespace

// Documents made and read by Python's json module with fixed seeds: our reader must
// see the same values and our writer must give the compact text the writer's rules
// derive from Python's reading of each document.
TEST(JsonDifferential, AgreesWithPythonOnGeneratedCorpus) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    for (int seed : {1, 2, 3}) {
        int failures = 0;
        for (const CorpusCase& c : generated_corpus("json_corpus", seed, 1000)) {
            // Ten mismatches are enough to see a pattern; the rest of this seed's documents are
            // skipped, and the next seed starts counting from zero again.
            if (failures >= 10) break;
            auto value = json_parse(c.input);
            std::string written = value.ok() ? json_to_string(*value) : value.error().message;
            if (written != c.expected) {
                ADD_FAILURE() << "seed " << seed << "\ninput:    " << c.input << "\nwritten:  " << written
                              << "\nexpected: " << c.expected;
                failures++;
                continue;
            }
            // Our own output reads back to the same text (infinities became null once).
            auto again = json_parse(written);
            // Reached only when the written text matched. A row that expected an error message
            // would fail at this point, since such a message isn't JSON, so this corpus may hold
            // only documents that can be read.
            ASSERT_TRUE(again.ok()) << again.error().message;
            EXPECT_EQ(json_to_string(*again), written);
        }
    }
}

// Damaged documents against a plain byte-at-a-time reader written in Python from the
// same rules: every error message and position, and every lenient reading, must match.
TEST(JsonDifferential, DamagedDocumentsMatchPlainReader) {
    ZARN_SKIP_ON_WINDOWS("starts python3");
    for (int seed : {1, 2}) {
        int failures = 0;
        for (const CorpusCase& c : generated_corpus("json_errors", seed, 3000)) {
            if (failures >= 10) break;
            auto value = json_parse(c.input);
            // A refused document is compared by its whole message, position included, and an
            // accepted one by its compact form. The result isn't read back here, because it may be
            // an error text.
            std::string result = value.ok() ? json_to_string(*value) : value.error().message;
            if (result != c.expected) {
                ADD_FAILURE() << "seed " << seed << "\ninput:    " << c.input << "\nresult:   " << result
                              << "\nexpected: " << c.expected;
                failures++;
            }
        }
    }
}
