/*
 * Tests the chat's message store and how its lines are drawn. Messages go in with an arrival time
 * and a clock time, are split into lines, and may be merged, stamped or highlighted on the way.
 * The drawing tests then look at the background quads for a chosen moment, so no test waits for
 * real time. Merging, timestamps and the name to highlight are set on the state before the
 * messages they should affect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/chat_lines.h"
#include "hud/hud_test_support.h"

namespace {

constexpr ChatInstant kT0 = 1000 * kSecond;

std::vector<std::string> texts(const ChatState& chat) {
    std::vector<std::string> out;
    for (const ChatLine& line : chat.lines) out.push_back(line.text);
    return out;
}

TEST(ChatLines, LineFeedsSplitAMessage) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // A carriage return goes only as part of a line end; alone it stays. A final line feed ends
    // its line without opening another, so a single one gives one empty line and an empty text
    // gives none.
    const Case cases[] = {
        {"een\r\ntwee", {"een", "twee"}}, {"een\n", {"een"}}, {"\n", {""}}, {"", {}}, {"a\n\nb", {"a", "", "b"}},
        {"a\rb", {"a\rb"}},
    };
    for (const Case& c : cases) {
        ChatState chat;
        chat_add_message(chat, c.text, kT0, {});
        EXPECT_EQ(texts(chat), c.lines) << c.text;
    }
}

TEST(ChatLines, RepeatsMergeWithTheLastArrivalsTime) {
    ChatState chat;
    chat.merge = true;
    chat.timestamps = true;
    chat_add_message(chat, "hoi\nhoi", kT0, {9, 5});
    ASSERT_EQ(chat.lines.size(), 1u);
    // The second line of the same message already merges with the first, hence x2. The display
    // holds the time and the count, while text keeps the bare line.
    EXPECT_EQ(chat.lines[0].display, SECTION "8[09:05]" SECTION "r hoi " SECTION "7x2");
    chat_add_message(chat, "hoi", kT0 + kSecond, {23, 59});
    EXPECT_EQ(chat.lines[0].display, SECTION "8[23:59]" SECTION "r hoi " SECTION "7x3");
    EXPECT_EQ(chat.lines[0].received, kT0 + kSecond);
    EXPECT_EQ(chat.lines[0].count, 3u);
    chat_add_message(chat, "ander\nhoi", kT0, {});
    // "ander" is now the last line, so the "hoi" after it starts a new one: repeats merge only
    // with the line directly before them.
    EXPECT_EQ(chat.lines.size(), 3u);

    ChatState plain;  // merging off: every arrival is its own line
    chat_add_message(plain, "hoi\nhoi", kT0, {});
    EXPECT_EQ(texts(plain), (std::vector<std::string>{"hoi", "hoi"}));
    EXPECT_EQ(plain.lines[0].display, "hoi");
}

TEST(ChatLines, MentionsOfTheOwnNameAreHighlighted) {
    struct Case {
        const char* line;
        std::optional<std::string> name;
        bool highlight;
    };
    // The sender between angle brackets does not count as a mention, but "<Steve" has no closing
    // bracket and is searched whole. Case and colour codes are ignored, and an empty name matches
    // nothing.
    const Case cases[] = {
        {"<Steve> ik ben er", "Steve", false},
        {"<Alex> hoi STEVE", "Steve", true},
        {"<Alex> hoi " SECTION "cSteve", "Steve", true},
        {"<Alex> hoi Steve", std::nullopt, false},
        {"<Alex> hoi", "", false},
        {"<Steve", "Steve", true},
    };
    for (const Case& c : cases) {
        ChatState chat;
        chat.highlight_name = c.name;
        chat_add_message(chat, c.line, kT0, {});
        EXPECT_EQ(chat.lines.at(0).highlight, c.highlight) << c.line;
    }
}

TEST(ChatLines, TheStoreKeepsTheNewest100) {
    ChatState chat;
    for (int i = 0; i < 101; ++i) chat_add_message(chat, std::to_string(i), kT0, {});
    EXPECT_EQ(chat.lines.size(), 100u);
    EXPECT_EQ(chat.lines.front().text, "1");
    std::string many;
    for (int i = 0; i < 150; ++i) many += "r" + std::to_string(i) + "\n";
    chat_add_message(chat, many, kT0, {});
    // The limit holds inside a single message too: of 150 lines, r0 to r49 go, along with
    // everything stored earlier.
    EXPECT_EQ(chat.lines.front().text, "r50");
    EXPECT_EQ(chat.lines.back().text, "r149");
}

struct Drawn : HudFixture {
    ChatState chat;
    // The backgrounds drawn at scale 1 on a screen 240 units high.
    std::vector<NamedQuad> backgrounds(ChatInstant now) {
        ui_clear(list);
        chat_lines_draw(chat, list, 1, 240, now);
        std::vector<NamedQuad> out;
        // Backgrounds are told from other fills by their right edge at 328.
        for (const NamedQuad& q : quads_named(named_quads(list), "fill"))
            if (q.right == 328) out.push_back(q);
        return out;
    }
};

TEST(ChatLines, ClosedLinesFadeAfterNineSeconds) {
    Drawn d;
    chat_add_message(d.chat, "AB", kT0, {});
    std::vector<NamedQuad> bg = d.backgrounds(kT0 + 9 * kSecond);
    ASSERT_EQ(bg.size(), 1u);
    EXPECT_FLOAT_EQ(bg[0].color.a, 0.5f);
    // The newest line ends 40 units above the bottom of the screen and is 9 high, so it covers 191
    // to 200.
    EXPECT_EQ(bg[0].top, 240 - 40 - 9);
    EXPECT_EQ(bg[0].bottom, 240 - 40);
    bg = d.backgrounds(kT0 + 9 * kSecond + kSecond / 2);
    ASSERT_EQ(bg.size(), 1u);
    // Halfway through the last second a quarter of the 0.5 is left, 0.125, so the fade is not
    // linear.
    EXPECT_NEAR(bg[0].color.a, 0.25f * 0.5f, 1e-4);
    // At 9.9 seconds nothing is drawn any more, and a closed chat leaves no ranges to hit.
    EXPECT_TRUE(d.backgrounds(kT0 + 9 * kSecond + 9 * kSecond / 10).empty());
    EXPECT_TRUE(d.chat.hit_ranges.empty());
    d.chat.open = true;  // open, every line is drawn fully
    bg = d.backgrounds(kT0 + 60 * kSecond);
    ASSERT_EQ(bg.size(), 1u);
    EXPECT_FLOAT_EQ(bg[0].color.a, 0.5f);
}

TEST(ChatLines, LimitsScrollHighlightAndTheHitTest) {
    Drawn d;
    d.chat.merge = d.chat.timestamps = true;
    for (int i = 0; i < 30; ++i) chat_add_message(d.chat, "A" + std::to_string(i), kT0, {});
    d.chat.highlight_name = "Steve";
    chat_add_message(d.chat, SECTION "aB steve", kT0, {12, 0});
    chat_add_message(d.chat, SECTION "aB steve", kT0, {12, 1});
    // 30 lines plus one merged pair make 31 stored, of which a closed chat shows at most 10 and an
    // open one 20.
    EXPECT_EQ(d.backgrounds(kT0).size(), 10u);
    d.chat.open = true;
    std::vector<NamedQuad> bg = d.backgrounds(kT0);
    ASSERT_EQ(bg.size(), 20u);
    EXPECT_FLOAT_EQ(bg[0].color.a, 0.65f);  // the newest, highlighted
    EXPECT_FLOAT_EQ(bg[1].color.a, 0.5f);
    // Height 195 lies in the newest line, 191 to 200. The line above it takes 190, which gives
    // A29.
    EXPECT_EQ(chat_line_at_gui(d.chat, 10, 195), "B steve");  // no prefix, no repeat count, no codes
    EXPECT_EQ(chat_line_at_gui(d.chat, 328, 195), "B steve");
    EXPECT_FALSE(chat_line_at_gui(d.chat, 329, 195));
    EXPECT_FALSE(chat_line_at_gui(d.chat, 10, 201));
    EXPECT_EQ(chat_line_at_gui(d.chat, 10, 190), "A29");
    d.chat.scroll = 29;
    // Scrolling by 29 leaves 31 - 29 = 2 lines to show; scrolling past the oldest leaves none.
    EXPECT_EQ(d.backgrounds(kT0).size(), 2u);
    d.chat.scroll = 1000;
    EXPECT_TRUE(d.backgrounds(kT0).empty());
}

}  // namespace
