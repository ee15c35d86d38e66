#include "ui/text_wrap.h"

#include "ui_test_support.h"

namespace {

using Lines = std::vector<std::string>;

// Measured with the empty font: 6 pixels a character, codes take none.
const BitmapFont& six() { return bitmap_font_empty(); }

struct Case {
    const char* text;
    float max;
    Lines lines;
};

TEST(UiWrapText, ParagraphsAndWords) {
    const Case cases[] = {
        {"a\n\nb", 100, {"a", "", "b"}},
        {"", 100, {""}},
        {"  \t ", 100, {""}},
        {"one two", 40, {"one", "two"}},
        {"one two", 42, {"one two"}},
        {"one  two\tthree", 1000, {"one two three"}},          // white space becomes one blank
        {"a verylongword b", 30, {"a", "verylongword", "b"}},  // never broken
        {"x\xE2\x80\x83y", 1000, {"x y"}},                      // an em space is white space too
    };
    for (const Case& c : cases) EXPECT_EQ(ui_wrap_text(six(), c.text, 1, c.max), c.lines) << c.text;
    EXPECT_EQ(ui_wrap_text(six(), "one two", 2, 80), (Lines{"one", "two"}));
}

TEST(ChatWrapMessage, WordsCodesAndLongWords) {
    const Case cases[] = {
        {"hello world", 1000, {"hello world"}},
        {"", 10, {""}},
        {"   ", 10, {" ", " "}},  // blank pieces that do not fit together
        {"aaa bbb", 24, {"aaa ", "bbb"}},  // lines keep their blank
        {"aaa bbb ", 24, {"aaa ", "bbb "}},
        {SECTION "cred words", 30, {SECTION "cred ", SECTION "cwords"}},
        {SECTION "c" SECTION "lx yy", 12, {SECTION "c" SECTION "lx ", SECTION "c" SECTION "lyy"}},
        {SECTION "#123456ab cd", 18, {SECTION "#123456ab ", SECTION "#123456cd"}},
        {"abcdefghij", 24, {"abcd", "efgh", "ij"}},
        {SECTION "cabcdefgh", 24, {SECTION "cabcd", SECTION "cefgh"}},
        {"aaaa ", 24, {"aaaa"}},  // a blank left alone at the end is dropped
        {"ab cdefgh", 18, {"ab ", "cde", "fgh"}},
        // Narrower than one glyph: every line still takes a visible character.
        {"abc", 3, {"a", "b", "c"}},
        {SECTION "cab", 3, {SECTION "ca", SECTION "cb"}},
        {SECTION "c" SECTION "lab", 0, {SECTION "c" SECTION "la", SECTION "c" SECTION "lb"}},
    };
    for (const Case& c : cases) EXPECT_EQ(chat_wrap_message(six(), c.text, c.max), c.lines) << c.text;
}

TEST(ChatWrapMessage, MeasuresWithTheFont) {
    const BitmapFontData data = test_font_data();
    const BitmapFont font{data.glyphs};
    // "AA AA": each "AA " is 6 + 6 + 4 - 1 = 15 wide, "AA AA" 6 * 4 + 4 - 1 = 27.
    EXPECT_EQ(chat_wrap_message(font, "AA AA", 27), (Lines{"AA AA"}));
    EXPECT_EQ(chat_wrap_message(font, "AA AA", 26), (Lines{"AA ", "AA"}));
    // Bold widens: the carried codes keep it bold on the next line.
    EXPECT_EQ(chat_wrap_message(font, SECTION "lAA AA", 27), (Lines{SECTION "lAA ", SECTION "lAA"}));
}

TEST(WrapTextLines, EveryPieceGivesALine) {
    EXPECT_EQ(wrap_text_lines(six(), "a\n\nb", 100), (Lines{"a", "", "b"}));
    EXPECT_EQ(wrap_text_lines(six(), "x\n", 100), (Lines{"x", ""}));
    EXPECT_EQ(wrap_text_lines(six(), "aaa bbb", 50 + 24), (Lines{"aaa ", "bbb"}));
    // A screen narrower than the margin: the width goes negative, and it still ends.
    EXPECT_EQ(wrap_text_lines(six(), SECTION "cab", 20), (Lines{SECTION "ca", SECTION "cb"}));
}

}  // namespace
