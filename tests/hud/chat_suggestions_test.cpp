/*
 * Follows command and name completion through the chat input without a screen or a server. An
 * edited line yields a numbered query, a reply with that number fills the suggestion list, and Tab
 * writes items into the line in turn. Parsing the line afterwards decides whether the list stays,
 * so the tests call the parse after an edit where that matters. Player names take a shorter path:
 * they are gathered from the player list, cleaned and sorted, then matched against the last word.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/chat_suggestions.h"

namespace {
namespace chat_suggestions_test {

// Opening the line leaves the cursor at its end, which a query needs.
ChatInput typed(std::string_view text) {
    ChatInput input;
    chat_input_open(input, text);
    return input;
}

// Start and length count characters of the whole line, slash included, so 1 and 5 cover "gamem" in
// "/gamem".
CommandSuggestions reply(uint32_t id, size_t start, size_t length, std::vector<std::string> matches) {
    return CommandSuggestions{static_cast<int32_t>(id), start, length, std::move(matches)};
}

TEST(ChatSuggestions, RequestsOnlyForAChangedCommandLineWithTheCursorAtItsEnd) {
    ChatInput input = typed("hallo");
    EXPECT_FALSE(chat_input_suggestion_query(input));
    input = typed("/g");
    EXPECT_EQ(chat_input_suggestion_query(input), (std::pair<uint32_t, std::string>{1, "/g"}));
    EXPECT_FALSE(chat_input_suggestion_query(input));  // unchanged
    // The line is now "/ga" but the cursor steps back inside it. The refused query uses up no
    // number, so the next accepted one is 2.
    chat_input_insert(input, "a");
    chat_input_cursor_left(input, false, false);
    EXPECT_FALSE(chat_input_suggestion_query(input));  // cursor inside
    // SIZE_MAX stands for the line's end; the move clamps it to the length.
    chat_input_home_end(input, SIZE_MAX, false);
    EXPECT_EQ(chat_input_suggestion_query(input), (std::pair<uint32_t, std::string>{2, "/ga"}));
    // A dismissal keeps queries off even though the text has already grown to "/gam". It is the
    // parse that compares the two and clears it, so a query made before the parse still gives
    // nothing.
    input.dismissed_text = "/ga";
    chat_input_insert(input, "m");
    EXPECT_FALSE(chat_input_suggestion_query(input));
    chat_input_parse_command(input, CommandTree{});  // the line changed: the dismissal goes
    EXPECT_TRUE(chat_input_suggestion_query(input));
}

TEST(ChatSuggestions, RepliesAreTakenOnlyForTheOutstandingRequestAndClamped) {
    ChatInput input = typed("/gamem");
    ASSERT_TRUE(chat_input_suggestion_query(input));
    // The outstanding request is number 1, so a reply numbered 0 is dropped without touching the
    // list.
    chat_apply_server_suggestions(input, reply(0, 1, 5, {"stale"}));
    EXPECT_FALSE(input.suggestions);
    // Server numbers past the line, and past 32 bits together, stay inside it.
    chat_apply_server_suggestions(input, reply(1, 1, 2147483647, {"a", "a", "b", "a"}));
    ASSERT_TRUE(input.suggestions);
    // Just neighbouring duplicates fall away: the two leading "a" become one, while the "a" after
    // "b" stays.
    EXPECT_EQ(input.suggestions->items, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(input.suggestions->start, 1u);
    // 1 + 2147483647 is cut to the line's length of 6.
    EXPECT_EQ(input.suggestions->end, 6u);
    // A start past the end is cut as well, which leaves an empty range at 6: an item would be
    // appended there, with nothing replaced.
    chat_apply_server_suggestions(input, reply(1, 100, 5, {"x"}));
    EXPECT_EQ(input.suggestions->start, 6u);
    EXPECT_EQ(input.suggestions->end, 6u);
    // An empty reply takes away the list that was showing.
    chat_apply_server_suggestions(input, reply(1, 0, 0, {}));
    EXPECT_FALSE(input.suggestions);
    // After an edit the reply belongs to another line.
    chat_input_insert(input, "o");
    chat_apply_server_suggestions(input, reply(1, 1, 5, {"gamemode"}));
    EXPECT_FALSE(input.suggestions);
}

TEST(ChatSuggestions, TabPutsTheItemInAndCyclesBothWays) {
    ChatInput input = typed("/gamem");
    ASSERT_TRUE(chat_input_suggestion_query(input));
    chat_apply_server_suggestions(input, reply(1, 1, 5, {"gamemode", "gamerule", "give"}));
    // The ghost is what the selected item has beyond the typed part: "gamemode" less "gamem".
    EXPECT_EQ(chat_suggestion_ghost_text(input), "ode");
    chat_input_tab(input, false);
    EXPECT_EQ(input.text, "/gamemode");
    // The range 1 to 6 was replaced by eight characters, so the cursor stands at 1 + 8 = 9 and the
    // next Tab must replace 1 to 9.
    EXPECT_EQ(input.cursor, 9u);
    EXPECT_FALSE(chat_suggestion_ghost_text(input));  // not after the first Tab
    chat_input_parse_command(input, CommandTree{});
    ASSERT_TRUE(input.suggestions);  // the list survives the parse of its own line
    EXPECT_FALSE(chat_input_suggestion_query(input));
    // The first Tab put in item 0 without moving the selection; from the second on, each Tab moves
    // first. Two steps back from item 1 pass item 0 and wrap to item 2, "give", and one forward
    // wraps to item 0 again.
    chat_input_tab(input, false);
    EXPECT_EQ(input.text, "/gamerule");
    chat_input_tab(input, true);
    chat_input_tab(input, true);
    EXPECT_EQ(input.text, "/give");
    chat_input_tab(input, false);
    EXPECT_EQ(input.text, "/gamemode");
    // The space makes a line that the list did not write, so the parse drops the list.
    chat_input_insert(input, " ");
    chat_input_parse_command(input, CommandTree{});
    EXPECT_FALSE(input.suggestions);
}

TEST(ChatSuggestions, AnInsertedItemIsFilteredAndKeptWithinTheLine) {
    ChatInput input = typed("/" + std::string(250, 'a'));
    ASSERT_TRUE(chat_input_suggestion_query(input));
    // The line has 251 characters and room for 256. The section sign and the line feed are
    // filtered out first, leaving "b4cd" and the run of "e", of which the first five characters
    // fit. The literal is split so that the 4 is not read as part of the hex escape.
    chat_apply_server_suggestions(input, reply(1, 251, 0, {"b\xC2\xA7" "4c\nd" + std::string(20, 'e')}));
    chat_input_tab(input, false);
    EXPECT_EQ(input.text, "/" + std::string(250, 'a') + "b4cde");
    EXPECT_EQ(input.cursor, 256u);
    // The range's end follows what was really inserted, not the item's own length; otherwise the
    // next Tab would replace past the line.
    EXPECT_EQ(input.suggestions->end, 256u);

    ChatInput names = typed("hoi st");
    const std::vector<std::string> players = {"Steve", "alex", "STAN\x01", "stefan"};
    chat_complete_player_name(names, players);
    ASSERT_TRUE(names.suggestions);
    // Matching and sorting both ignore letter case: "stan", "stefan", "steve". The item itself
    // keeps its control character until it is inserted.
    EXPECT_EQ(names.suggestions->items, (std::vector<std::string>{"STAN\x01", "stefan", "Steve"}));
    chat_input_tab(names, false);
    EXPECT_EQ(names.text, "hoi STAN");
    // The second Tab replaces the four characters of "STAN"; counting the filtered fifth one would
    // go past the line's end.
    chat_input_tab(names, false);
    EXPECT_EQ(names.text, "hoi stefan");

    ChatInput none = typed("hoi zz");
    chat_complete_player_name(none, players);
    // With no match there is no list, and Tab leaves the line alone.
    chat_input_tab(none, false);
    EXPECT_EQ(none.text, "hoi zz");
}

TEST(ChatSuggestions, PlayerNamesComeFromThePlayerListCleanedAndInOneOrder) {
    // Names equal but for letter case keep one order whatever order the list's map
    // hands them out in; a name with codes or control characters completes as it would
    // be typed, and a name with nothing left, or none yet, is no completion.
    const std::vector<std::string> listed = {"steve", "Steve", "\xC2\xA7" "cSam\x07", "\x01\x02", "", "Steve", "Alex"};
    for (int rotation = 0; rotation < static_cast<int>(listed.size()); ++rotation) {
        EntityStore entities;
        for (size_t i = 0; i < listed.size(); ++i) {
            PlayerListEntry entry;
            // The first part keeps the keys of one round distinct, so each entry lands in the map.
            // The second changes with the rotation, which gives the map different keys every
            // round.
            entry.uuid = Uuid{i + 1, static_cast<uint64_t>(rotation)};
            entry.name = listed[(i + static_cast<size_t>(rotation)) % listed.size()];
            entities.players.emplace(entry.uuid, entry);
        }
        const std::vector<std::string> names = chat_player_names(entities);
        // Plain byte order, capitals before small letters, puts "cSam" between "Steve" and
        // "steve". The double "Steve" shows once.
        EXPECT_EQ(names, (std::vector<std::string>{"Alex", "Steve", "cSam", "steve"}));

        ChatInput line = typed("hoi S");
        chat_complete_player_name(line, names);
        ASSERT_TRUE(line.suggestions);
        // These two are equal without letter case, so the order they had among the names must
        // carry over.
        EXPECT_EQ(line.suggestions->items, (std::vector<std::string>{"Steve", "steve"}));
        chat_input_tab(line, false);
        EXPECT_EQ(line.text, "hoi Steve");
        chat_input_tab(line, false);
        EXPECT_EQ(line.text, "hoi steve");
    }
    EXPECT_TRUE(chat_player_names(EntityStore{}).empty());
}

TEST(ChatSuggestions, TheWindowFollowsTheSelectionAndTheWheel) {
    ChatSuggestions list;
    for (int i = 0; i < 25; ++i) list.items.push_back("item" + std::to_string(i));
    // Ten rows show at once. Selecting item 10 pushes the window down by one, so that it covers
    // items 1 to 10.
    for (int i = 0; i < 10; ++i) chat_suggestion_cycle(list, 1);
    EXPECT_EQ(list.selected, 10u);
    EXPECT_EQ(list.window_start, 1u);
    // Back to the first item and the top of the list, with the same 25 items.
    list = ChatSuggestions{list.items, "", 0, 0, 0, 0, false};
    // One step back from the first item wraps to 24, and the window goes to its last place, 25 -
    // 10 = 15.
    chat_suggestion_cycle(list, -1);
    EXPECT_EQ(list.selected, 24u);
    EXPECT_EQ(list.window_start, 15u);
    chat_suggestion_scroll(list, 1);
    EXPECT_EQ(list.window_start, 15u);
    // Twenty steps up from 15 stop at 0. The wheel moves the window alone, so the selection may
    // lie outside it.
    for (int i = 0; i < 20; ++i) chat_suggestion_scroll(list, -1);
    EXPECT_EQ(list.window_start, 0u);
    EXPECT_EQ(list.selected, 24u);
}

TEST(ChatSuggestions, GhostTextOnlyWhileTheTypedPartMatchesExactly) {
    ChatInput input = typed("/Gam");
    ASSERT_TRUE(chat_input_suggestion_query(input));
    chat_apply_server_suggestions(input, reply(1, 1, 3, {"gamemode"}));
    EXPECT_FALSE(chat_suggestion_ghost_text(input));  // letter case counts
    input = typed("/gam");
    ASSERT_TRUE(chat_input_suggestion_query(input));
    chat_apply_server_suggestions(input, reply(1, 1, 3, {"gamemode"}));
    EXPECT_EQ(chat_suggestion_ghost_text(input), "emode");
    // The ghost continues the line's end, so it goes as soon as the cursor moves inside.
    chat_input_cursor_left(input, false, false);
    EXPECT_FALSE(chat_suggestion_ghost_text(input));
}

}  // namespace chat_suggestions_test
}  // namespace
