/*
 * Tests the editing of the chat line: filtering and length on insert, moves and deletes by word,
 * selections and the history. Each test opens a line with some text, applies edits as key presses
 * would, and compares the text, cursor and anchor. Positions count characters, and an anchor equal
 * to the cursor means that nothing is selected.
 */
#include <gtest/gtest.h>

#include <string>

#include "hud/chat_input.h"

namespace {

// Opening leaves the cursor behind the given text, which the tests below rely on.
ChatInput typed(std::string_view text) {
    ChatInput input;
    chat_input_open(input, text);
    return input;
}

TEST(ChatInput, InsertFiltersAndKeepsTheLineWithin256) {
    ChatInput full = typed(std::string(256, 'a'));
    chat_input_insert(full, "b");
    EXPECT_EQ(full.text, std::string(256, 'a'));
    EXPECT_EQ(full.cursor, 256u);

    // A 300-character paste over a 10-character selection of a full line puts in 10.
    full.anchor = 100;
    full.cursor = 110;
    chat_input_insert(full, std::string(300, 'x'));
    EXPECT_EQ(full.text, std::string(100, 'a') + std::string(10, 'x') + std::string(146, 'a'));
    EXPECT_EQ(full.cursor, 110u);
    EXPECT_EQ(full.anchor, 110u);

    ChatInput pasted = typed("");
    chat_input_insert(pasted, "a\nb\tc\xC2\xA7" "dé\x7F\xC2\x85" "f\xFF");
    // Line feed, tab, section sign, DEL and the control character U+0085 vanish, while the invalid
    // byte FF becomes the replacement character U+FFFD.
    EXPECT_EQ(pasted.text, "abcdéf\xEF\xBF\xBD");
    EXPECT_EQ(pasted.cursor, 7u);  // characters, not bytes
}

TEST(ChatInput, WordMovesAndDeletes) {
    // Three words, the first two apart by two blanks.
    ChatInput input = typed("een  twee drie");
    chat_input_cursor_left(input, true, false);
    // The words start at 0, 5 and 10. A step left goes to the start of a word, and a step right
    // skips both blanks to reach the next start.
    EXPECT_EQ(input.cursor, 10u);
    chat_input_cursor_left(input, true, false);
    EXPECT_EQ(input.cursor, 5u);
    chat_input_cursor_left(input, true, false);
    EXPECT_EQ(input.cursor, 0u);
    chat_input_cursor_right(input, true, false);
    EXPECT_EQ(input.cursor, 5u);

    ChatInput two = typed("a b");
    // The second argument deletes forward, the third a whole word. Backwards from the end the
    // blank stays; forwards from 0 the blank goes along with the word.
    chat_input_delete(two, false, true);
    EXPECT_EQ(two.text, "a ");
    two = typed("a b");
    chat_input_home_end(two, 0, false);
    chat_input_delete(two, true, true);
    EXPECT_EQ(two.text, "b");

    // Backspace at 0 and Delete at the end change nothing; a selection goes first.
    ChatInput edge = typed("xy");
    chat_input_delete(edge, true, false);
    EXPECT_EQ(edge.text, "xy");
    chat_input_home_end(edge, 0, false);
    chat_input_delete(edge, false, false);
    EXPECT_EQ(edge.text, "xy");
    chat_input_select_all(edge);
    chat_input_delete(edge, false, false);
    EXPECT_EQ(edge.text, "");
}

TEST(ChatInput, ShiftExtendsTheSelectionThatTypingReplaces) {
    ChatInput input = typed("hallo wereld");
    chat_input_cursor_left(input, false, false);
    chat_input_home_end(input, 0, true);
    EXPECT_EQ(chat_input_selection(input), "hallo werel");
    chat_input_insert(input, "Q");
    EXPECT_EQ(input.text, "Qd");
    chat_input_cursor_right(input, false, true);
    chat_input_home_end(input, SIZE_MAX, true);
    // The Q left the cursor at 1, so the selection starts there, and SIZE_MAX is cut to the line's
    // length of 2.
    EXPECT_EQ(input.cursor, 2u);
    EXPECT_EQ(input.anchor, 1u);
}

TEST(ChatInput, HistoryStepsKeepTheTypedLine) {
    ChatInput input = typed("");
    chat_input_history_step(input, -1);  // nothing stored: nothing changes
    EXPECT_EQ(input.text, "");
    EXPECT_FALSE(input.history_pos);

    // A line equal to the last one stored and an empty line are not kept.
    for (const char* line : {"eerste", "tweede", "tweede", ""}) chat_history_push(input, line);
    EXPECT_EQ(input.history, (std::vector<std::string>{"eerste", "tweede"}));
    chat_input_insert(input, "half");
    input.anchor = 1;
    input.suggestions = ChatSuggestions{{"x"}, "half", 0, 4, 0, 0, false};
    chat_input_history_step(input, -1);
    chat_input_history_step(input, -1);
    EXPECT_EQ(input.text, "eerste");
    chat_input_history_step(input, -1);  // the oldest stays
    EXPECT_EQ(input.history_pos, 0u);
    chat_input_insert(input, "!");  // an edit of a shown entry is dropped on the next step
    // From entry 0 the first step shows "tweede"; the second leaves the history and brings back
    // the typed line, with the selection and the suggestions gone.
    chat_input_history_step(input, 1);
    chat_input_history_step(input, 1);
    EXPECT_EQ(input.text, "half");
    EXPECT_EQ(input.cursor, 4u);
    EXPECT_EQ(input.anchor, 4u);
    EXPECT_FALSE(input.suggestions);
    EXPECT_EQ(input.history, (std::vector<std::string>{"eerste", "tweede"}));

    for (int i = 0; i < 101; ++i) chat_history_push(input, "regel " + std::to_string(i));
    // 2 + 101 lines were pushed in all, so the cap of 100 drops "eerste", "tweede" and "regel 0".
    EXPECT_EQ(input.history.size(), 100u);
    EXPECT_EQ(input.history.front(), "regel 1");
}

}  // namespace
