/*
 * Draws the chat screen into a recorded quad list and checks it by the filled rectangles that come
 * out. A test sets the chat state directly, has the fixture clear and redraw the list at GUI scale
 * 1, then looks for a rectangle by its edges and opacity or counts those of a given shape. As each
 * draw begins with a cleared list, one test can change the state and draw again. The colour codes
 * of a command line and the place of the bed button are checked without drawing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/lang.h"
#include "hud/chat_screen.h"
#include "hud/hud_test_support.h"

namespace {

// Well above zero and also handed to the draw as its second time, so a test moves through the
// blink by adding nanoseconds to the first time alone.
constexpr ChatInstant kOrigin = 50 * kSecond;

struct Screen : HudFixture {
    ChatState chat;
    Screen() {
        chat.open = true;
        chat_input_open(chat.input, "");
    }
    // Everything filled at scale 1 on a screen of 400 x 240 units.
    std::vector<NamedQuad> fills(ChatInstant now = kOrigin, float mouse_x = 0, float mouse_y = 0) {
        ui_clear(list);
        chat_screen_draw(chat, list, {1, 400, 240, now, kOrigin, mouse_x, mouse_y});
        return quads_named(named_quads(list), "fill");
    }
};

// Edges must match exactly, which works because layout lands on whole units; opacity gets a
// tolerance of 0.001 because values such as 0.816 have no exact float.
bool has_fill(const std::vector<NamedQuad>& quads, float left, float top, float right, float bottom, float alpha) {
    for (const NamedQuad& q : quads)
        if (q.left == left && q.top == top && q.right == right && q.bottom == bottom && std::abs(q.color.a - alpha) < 1e-3f)
            return true;
    return false;
}

TEST(ChatScreen, TheInputBoxAndTheSidewaysScroll) {
    Screen s;
    EXPECT_TRUE(has_fill(s.fills(), 2, 226, 398, 238, 0.5f));
    s.chat.open = false;
    EXPECT_FALSE(has_fill(s.fills(), 2, 226, 398, 238, 0.5f));
    s.chat.open = true;

    // 100 characters 6 units apart; the box holds 392 units.
    chat_input_insert(s.chat.input, std::string(100, 'A'));
    // The insert left the cursor at 100, so anchor 0 selects the whole line and the selection's
    // fill shows the scroll. 392 / 6 gives 65 whole characters, and 65 * 6 = 390 units run from 4
    // to 394.
    s.chat.input.anchor = 0;
    EXPECT_TRUE(has_fill(s.fills(), 4, 227, 394, 237, 0.5f));  // the end in view, the start hidden
    s.chat.input.anchor = 100;
    // With the cursor at the front nothing is hidden on the left, and the fill covers all 100
    // characters: 4 + 600 = 604.
    s.chat.input.cursor = 0;
    EXPECT_TRUE(has_fill(s.fills(), 4, 227, 604, 237, 0.5f));  // the start in view, the rest past the box
}

TEST(ChatScreen, TheCursorIsAnUnderscoreAtTheEndAndABarInsideAndBlinks) {
    Screen s;
    chat_input_insert(s.chat.input, "AB");
    // Counts fills one unit wide and as tall as the text row. The underscore at the line's end is
    // not such a fill, so it counts as 0.
    const auto bars = [](const std::vector<NamedQuad>& quads) {
        size_t n = 0;
        for (const NamedQuad& q : quads) n += q.right - q.left == 1 && q.top == 227 && q.bottom == 237 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(bars(s.fills()), 0u);
    // Cursor and anchor move together, otherwise the characters between them would become a
    // selection.
    s.chat.input.cursor = s.chat.input.anchor = 1;
    EXPECT_EQ(bars(s.fills()), 1u);
    EXPECT_EQ(bars(s.fills(kOrigin + 300'000'000)), 0u);  // the hidden half of the blink
    EXPECT_EQ(bars(s.fills(kOrigin + 600'000'000)), 1u);
}

TEST(ChatScreen, TheSuggestionListSitsAboveTheInputWithItsDots) {
    Screen s;
    chat_input_insert(s.chat.input, "/A");
    // The list replaces characters 1 to 2 of "/A", has its first item selected and its window at
    // the top.
    ChatSuggestions list{{"AA", "AB", "ABB"}, "/A", 1, 2, 0, 0, false};
    s.chat.input.suggestions = list;
    std::vector<NamedQuad> quads = s.fills();
    // Three items 12 units each, ending 15 above the bottom, under the "A" after the
    // slash (x 10); the widest is 15 + 1 wide.
    EXPECT_TRUE(has_fill(quads, 9, 189, 27, 225, 0.816f));
    // That makes 25 items, of which ten show: 10 * 12 = 120 units, so the box reaches from 225 up
    // to 105. Starting at item 5 leaves five hidden above and ten below, which brings out the dots
    // at both edges.
    for (int i = 0; i < 22; ++i) list.items.push_back("A");
    list.window_start = 5;
    s.chat.input.suggestions = list;
    quads = s.fills();
    EXPECT_TRUE(has_fill(quads, 9, 105, 27, 225, 0.816f));
    size_t above = 0, below = 0;
    for (const NamedQuad& q : quads) {
        above += q.top == 104 && q.bottom == 105 ? 1 : 0;
        below += q.top == 225 && q.bottom == 226 ? 1 : 0;
    }
    EXPECT_EQ(above, 4u);  // every second unit under half the width of 16
    EXPECT_EQ(below, 4u);
}

TEST(ChatScreen, CommandColoursAndMessageRows) {
    ChatInput input;
    chat_input_open(input, "/give @p stone 5");
    // Spans are half open: 1 to 5 is "give", 6 to 8 "@p", 9 to 14 "stone". The slash and the
    // spaces lie in no span and get the reset code, and from error_at 15 on the rest turns red.
    input.parse.spans = {{1, 5, kCommandSpanNoColour}, {6, 8, 'b'}, {9, 14, 'e'}};
    input.parse.error_at = 15;
    EXPECT_EQ(chat_command_display(input),
              SECTION "r/" SECTION "rgive" SECTION "r " SECTION "b@p" SECTION "r " SECTION "estone" SECTION "r " SECTION "c5");
    input.parse = {};
    EXPECT_EQ(chat_command_display(input), "/give @p stone 5");
    chat_input_open(input, "hallo");
    // An error position of 0 must not colour a line that has no slash, since it is no command.
    input.parse.error_at = 0;
    EXPECT_EQ(chat_command_display(input), "hallo");

    Screen s;
    chat_input_insert(s.chat.input, "/AB");
    s.chat.input.parse.error_in_name = true;
    lang_remove_minecraft_table();
    size_t error_rows = 0;  // the red row starts at the box's left, whatever the text's width
    for (const NamedQuad& q : s.fills())
        error_rows += q.left == 3 && q.top == 213 && q.bottom == 225 && std::abs(q.color.a - 0.816f) < 1e-3f ? 1 : 0;
    EXPECT_EQ(error_rows, 1u);
    s.chat.input.parse = {};
    s.chat.input.parse.hints = {"AB", "A"};
    // Index 3 is the end of "/AB". Both hint rows get the widest hint's width, so the box runs
    // from 21 - 1 to 21 + 11 + 1, and the two rows stack upwards in steps of 12.
    s.chat.input.parse.hint_at = 3;
    const std::vector<NamedQuad> quads = s.fills();
    EXPECT_TRUE(has_fill(quads, 20, 213, 33, 225, 0.816f));  // under the end of "/AB" (x 21), 10 + 1 wide
    EXPECT_TRUE(has_fill(quads, 20, 201, 33, 213, 0.816f));
    chat_input_open(s.chat.input, "AB");  // no rows for a plain line
    EXPECT_FALSE(has_fill(s.fills(), 20, 213, 33, 225, 0.816f));
}

TEST(ChatScreen, TheBedButton) {
    Screen s;
    // The wording expected next is what the label gives with no Minecraft language table
    // installed.
    lang_remove_minecraft_table();
    EXPECT_EQ(chat_bed_button_label(), "Uit bed stappen");
    // An odd width shows the rounding: (401 - 200) / 2 = 100.5 becomes 100.
    const UiRect r = chat_bed_button(401, 240);
    EXPECT_EQ(r.x, 100);
    EXPECT_EQ(r.y, 200);
    EXPECT_EQ(r.width, 200);
    EXPECT_EQ(r.height, 20);
    EXPECT_FALSE(has_fill(s.fills(), 100, 200, 300, 220, 0.9f));
    s.chat.bed_mode = true;
    EXPECT_TRUE(has_fill(s.fills(), 100, 200, 300, 220, 0.9f));
}

}  // namespace
