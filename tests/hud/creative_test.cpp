// The creative inventory: its table read into tabs, the search, the scroller, the hit
// tests, the presses and the number-key picks, on small hand-made tables.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "hud/creative_screen.h"
#include "hud/creative_tabs.h"

namespace {
namespace creative_test {

// Items 0 stone, 1 oak_log, 2 red_wool, 3 painting, 4 ender_pearl, 5 command_block,
// 6 apple, 7 diamond_sword.
ItemTable creative_items() {
    // An item's id is its position in entries, so the order of the names below fixes the ids the
    // constants further down spell out. A name put in the middle shifts those after it.
    ItemTable items;
    const char* names[][2] = {{"stone", "Stone"},          {"oak_log", "Oak Log"},   {"red_wool", "Red Wool"},
                              {"painting", "Painting"},    {"ender_pearl", "Ender Pearl"},
                              {"command_block", "Command Block"}, {"apple", "Apple"}, {"diamond_sword", "Diamond Sword"}};
    for (auto [name, display] : names) {
        // The size is read before the push, so it is the index the new entry is about to get; with
        // the two lines swapped, each id would be one too high.
        items.by_name[name] = static_cast<uint32_t>(items.entries.size());
        items.entries.push_back(ItemEntry{name, display, std::nullopt});
    }
    return items;
}

// These repeat the row order of creative_items by hand and must be changed along with it.
constexpr uint32_t kStone = 0, kOakLog = 1, kPainting = 3, kPearl = 4, kApple = 6, kSword = 7;

// Pearls stack to 16, swords not at all, the rest to 64.
int32_t test_max_stack(uint32_t item) { return item == kPearl ? 16 : item == kSword ? 1 : 64; }
// The three limits differ so that a full stack shows which item was asked about: 16 can come from
// the pearl alone, 1 from the sword, 64 from the others.
const MaxStackSize kMaxStack = test_max_stack;

// Builds a tab row of ten tab-separated fields, the full length the reader asks for: the same row
// with nine makes no tab. The eighth field follows the kind, "false" for INVENTORY and "true"
// otherwise.
std::string tab_row(std::string_view id, std::string_view kind, std::string_view row, std::string_view column,
                    std::string_view right = "false", std::string_view icon = "stone") {
    return "tab\t" + std::string(id) + "\t" + std::string(kind) + "\t" + std::string(row) + "\t" + std::string(column) +
           "\t" + std::string(right) + "\ttrue\t" + (kind == "INVENTORY" ? "false" : "true") + "\t" +
           std::string(icon) + "\tpicture.png\n";
}

// Builds an item row of six fields, the fifth left empty. The defaults give a single item without
// patch, glint or name of its own. Such a row belongs to the tab row read last before it, so the
// order in which the strings are joined decides the tab.
std::string item_row(std::string_view id, std::string_view count = "1", std::string_view patch = "",
                     std::string_view glint = "0", std::string_view name = "") {
    return std::string(id) + "\t" + std::string(count) + "\t" + std::string(patch) + "\t" + std::string(glint) + "\t\t" +
           std::string(name) + "\n";
}

// Four tabs: building blocks (stone twice, once with 2, and an oak log), operator
// blocks, search and inventory.
std::string small_table() {
    // The command block and the apple are there to go missing: the first leaves with the operator
    // tab, the second is overwritten when the search tab is filled from the other tabs.
    return tab_row("building_blocks", "CATEGORY", "TOP", "0") + item_row("stone") + item_row("stone", "2") +
           item_row("oak_log") + tab_row("op_blocks", "CATEGORY", "BOTTOM", "5", "true") + item_row("command_block") +
           tab_row("search", "SEARCH", "TOP", "6", "true") + item_row("apple") +
           tab_row("inventory", "INVENTORY", "BOTTOM", "6", "true", "chest");
}

// Looks a tab up by id, since dropped tabs shift the positions. ADD_FAILURE does not end the test,
// so a missing id is reported and the caller goes on with index 0.
size_t tab_index(const CreativeScreen& screen, std::string_view id) {
    for (size_t i = 0; i < screen.tabs.size(); ++i)
        if (screen.tabs[i].id == id) return i;
    ADD_FAILURE() << "no tab " << id;
    return 0;
}

// A screen whose first tab lists `count` stacks: oak logs, a pearl at 0, a sword at 1.
CreativeScreen screen_of(size_t count) {
    // The pearl and the sword count towards `count`, so the loop starts at 2; a count below 2
    // still gives two stacks. At nine stacks to a row, 45 fill the five rows in view and 46 start
    // a sixth. The inventory tab at the end gives the tests something to switch to.
    std::string table = tab_row("building_blocks", "CATEGORY", "TOP", "0") + item_row("ender_pearl") +
                        item_row("diamond_sword");
    for (size_t i = 2; i < count; ++i) table += item_row("oak_log");
    table += tab_row("inventory", "INVENTORY", "BOTTOM", "6", "true", "chest");
    return creative_screen_new(table, creative_items());
}

// The two bytes are the UTF-8 form of the section sign. The literal is split before the "b"
// because b is a hex digit and would otherwise be read as part of the \xA7 escape. The item table
// is static, so it is built once and not for every title.
std::string title_of_stack(const ItemStack& stack) {
    static const ItemTable items = creative_items();
    // The titles of the search tests: a colour code before the item's name.
    return "\xC2\xA7" "b" + items.entries[stack.item_id].display_name;
}

TEST(CreativeTable, RowsBecomeTabsAndStacksAndBadFieldsTakeTheirDefaults) {
    // The good and bad rows are mixed on purpose: a bad row has to be dropped without ending the
    // tab before it. The oak log after the nine-field tab row shows this by landing in
    // building_blocks.
    const std::string table =
        item_row("stone") +                                         // before any tab: dropped
        tab_row("building_blocks", "CATEGORY", "TOP", "0") +
        "tab\tshort\tCATEGORY\tTOP\t1\tfalse\ttrue\ttrue\tstone\n" +  // 9 fields: no tab
        item_row("oak_log", "x") +                                  // joins building_blocks, count 1
        item_row("no_such_item") +                                  // dropped alone
        item_row("painting", "3", "00zz00", "1", "{\"text\":\"Schilderij\"}") +
        item_row("red_wool", "1", "0") +                            // one hex digit: no patch
        tab_row("colored_blocks", "category", "bottom", "x") +
        "stone\t5\r\n";
    const CreativeTabList list = creative_tabs_from_table(table, creative_items());
    ASSERT_EQ(list.tabs.size(), 2u);
    const CreativeTab& building = list.tabs[0];
    EXPECT_EQ(building.sprite, "container/creative_inventory/tab_items");
    EXPECT_TRUE(building.top);
    // Of the four item rows that follow the building_blocks row, the unknown item is gone; oak
    // log, painting and red wool keep their order.
    ASSERT_EQ(building.items.size(), 3u);
    EXPECT_EQ(building.items[0].item_id, kOakLog);
    EXPECT_EQ(building.items[0].count, 1);
    const ItemStack& painting = building.items[1];
    EXPECT_EQ(painting.item_id, kPainting);
    EXPECT_EQ(painting.count, 3);
    EXPECT_TRUE(painting.glint);
    // The name field holds a JSON text component, and its plain text is what is kept.
    EXPECT_EQ(painting.display_name, "Schilderij");
    // The bad pair is skipped: the two good bytes are an empty patch, read and kept.
    EXPECT_EQ(painting.raw_patch, (std::vector<uint8_t>{0, 0}));
    // No patch and an empty patch are different states: a lone digit gives no bytes and so no
    // value, while the painting's two zero bytes do give one.
    EXPECT_FALSE(building.items[2].raw_patch.has_value());
    const CreativeTab& colored = list.tabs[1];
    // Kind and row are written in lower case in this row and still read as a category in the
    // bottom row; the column "x" is no number and becomes 0.
    EXPECT_EQ(colored.kind, CreativeTabKind::Category);
    EXPECT_FALSE(colored.top);
    EXPECT_EQ(colored.column, 0);
    ASSERT_EQ(colored.items.size(), 1u);
    EXPECT_EQ(colored.items[0].count, 5);  // the CR is not part of the count
    EXPECT_EQ(list.selected, 0u);
}

// The combat tab stands after the search tab in the table and its sword must still be found, so
// the search list can't be finished when its own row is read. The stacks come in the order they
// are first met: oak log from natural_blocks, stone from building_blocks, sword from combat.
TEST(CreativeTable, SearchTabHoldsEachAlikeStackOnceAndOperatorBlocksNowhere) {
    const std::string table = tab_row("natural_blocks", "CATEGORY", "TOP", "2") + item_row("oak_log") +
                              small_table() + tab_row("combat", "CATEGORY", "BOTTOM", "1") + item_row("oak_log") +
                              item_row("diamond_sword");
    const CreativeTabList list = creative_tabs_from_table(table, creative_items());
    std::vector<std::string> ids;
    for (const CreativeTab& tab : list.tabs) ids.push_back(tab.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"natural_blocks", "building_blocks", "search", "inventory", "combat"}));
    // The building blocks tab is the one selected at the start, even with natural_blocks ahead of
    // it.
    EXPECT_EQ(list.selected, 1u);
    const CreativeTab& search = list.tabs[2];
    EXPECT_EQ(search.sprite, "container/creative_inventory/tab_item_search");
    std::vector<std::pair<uint32_t, int32_t>> stacks;
    for (const ItemStack& stack : search.items) stacks.emplace_back(stack.item_id, stack.count);
    // The table's own apple row is replaced; the second stone (count 2) is alike to the first.
    EXPECT_EQ(stacks, (std::vector<std::pair<uint32_t, int32_t>>{{kOakLog, 1}, {kStone, 1}, {kSword, 1}}));
    EXPECT_EQ(list.tabs[3].sprite, "container/creative_inventory/tab_inventory");
}

TEST(CreativeTable, TabHitsIncludeTheRightAndBottomEdgesAndTheEarlierTabWins) {
    // A column starts every 27 units and a tab is 26 wide, so b covers 27 to 53. Tabs with the
    // right flag are measured from the panel's right edge at 195: column 6 starts at 169, column 4
    // at 115. Top tabs reach from -28 to 4, bottom ones from 132 to 164. The "+1" shows that a
    // signed column is read as 1.
    const CreativeTabList list = creative_tabs_from_table(
        tab_row("a", "CATEGORY", "TOP", "0") + tab_row("b", "CATEGORY", "TOP", "+1") +
            tab_row("c", "CATEGORY", "BOTTOM", "6", "true") + tab_row("d", "CATEGORY", "BOTTOM", "4") +
            tab_row("e", "CATEGORY", "BOTTOM", "4", "true"),
        creative_items());
    struct Case {
        float x, y;
        std::optional<size_t> tab;
    };
    // The point at 26.5 falls in the gap between the first tab's end at 26 and the second's start
    // at 27. At 140 the left-hand column 4 has ended at 134, so the later tab e gets the hit it
    // lost at 120.
    const Case cases[] = {
        {0, -28, 0},      {26, 4, 0},      // both corners of the first tab
        {27, -28, 1},     {26.5f, 0, std::nullopt},
        {169, 132, 2},    {195, 164, 2},   // the column-6 tab ends at the panel's right edge
        {120, 140, 3},    // column 4 from the left (108..134) and from the right (115..141): the earlier
        {140, 140, 4},    {168, 140, std::nullopt},
        {195.5f, 150, std::nullopt}, {150, 164.5f, std::nullopt}, {100, 60, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(creative_tab_at(list.tabs, c.x, c.y), c.tab) << c.x << ", " << c.y;
}

TEST(CreativeTable, TitlesWithoutATranslationAndTheGlintItems) {
    // An id without a translation is shown with its underscores turned into spaces.
    EXPECT_EQ(creative_tab_title("my_odd_tab"), "my odd tab");
    // The glint list is read from the table's text alone, with no item table passed in. The book
    // has a glint but also a patch, the stone has no glint, and the debug stick counts although
    // its row stops after the fourth field.
    const std::string table = tab_row("a", "CATEGORY", "TOP", "0") + item_row("nether_star", "1", "", "1") +
                              item_row("enchanted_book", "1", "0000", "1") + item_row("stone", "1", "", "0") +
                              "tab\tx\tCATEGORY\tTOP\t0\tfalse\ttrue\ttrue\tstone\n" + "debug_stick\t1\t\t1\n";
    // Ids need not be known items; a patched row does not count.
    EXPECT_EQ(creative_glint_items_of(table), (std::vector<std::string>{"nether_star", "debug_stick"}));
}

TEST(CreativeSearch, TermsMatchInAnyOrderWithoutCaseAndNeverTheColourCode) {
    CreativeScreen screen = creative_screen_new(
        tab_row("building_blocks", "CATEGORY", "TOP", "0") + item_row("stone") + item_row("oak_log") +
            item_row("red_wool") + item_row("ender_pearl"),
        creative_items());
    // A new screen lists all its stacks before any search is set. The numbers in `visible` are
    // positions in the tab's item list, not item ids: the pearl is 3 here and 4 in the item table.
    EXPECT_EQ(screen.visible, (std::vector<uint32_t>{0, 1, 2, 3}));
    struct Case {
        std::string text;
        std::vector<uint32_t> visible;
    };
    // Every term has to occur somewhere in the same title. "o" is found in Stone, Oak Log and Red
    // Wool but not in Ender Pearl, and "pearl stone" finds nothing because no title has both. The
    // ideographic space U+3000 parts terms like a plain one.
    const Case cases[] = {
        {"   ", {0, 1, 2, 3}},
        {"LOG oak", {1}},
        {"o", {0, 1, 2}},
        {"b", {}},  // every title starts with the code for aqua
        {"wool\u3000RED", {2}},
        {"pearl stone", {}},
    };
    for (const Case& c : cases) {
        // Setting the text alone does not filter; creative_set_search rebuilds `visible` from it.
        // The cases share one screen, so each search has to start from the full list again: after
        // "b" has hidden everything, the wool is still found.
        screen.search_text = c.text;
        creative_set_search(screen, title_of_stack);
        EXPECT_EQ(screen.visible, c.visible) << c.text;
    }
    // Lower case reaches past ASCII, with the capital E acute becoming the small one, and the
    // double space yields no empty term between the two words.
    EXPECT_EQ(creative_search_terms("\xC3\x89\xC3\xA9N  twee"), (std::vector<std::string>{"\xC3\xA9\xC3\xA9n", "twee"}));
}

TEST(CreativeScroll, RowsWheelAndDragStayInRange) {
    // 45 stacks are five rows of nine, just what the grid shows, so the wheel has nowhere to go.
    CreativeScreen few = screen_of(45);
    EXPECT_EQ(creative_max_scroll_row(few), 0);
    creative_scroll_wheel(few, 1);
    EXPECT_EQ(few.scroll_row, 0);

    CreativeScreen screen = screen_of(100);  // 12 rows, 7 to scroll
    ASSERT_EQ(creative_max_scroll_row(screen_of(46)), 1);
    ASSERT_EQ(creative_max_scroll_row(screen), 7);
    // The drag's y is measured from the panel's top. Row 0 is reached at 25.5 and row 7 at 122.5,
    // 97 units further; 74 lies halfway, where 3.5 rows round up to 4. A pointer beyond either end
    // is held at the first or last row.
    const std::pair<float, int32_t> drags[] = {{0, 0}, {25.5f, 0}, {74, 4}, {122.5f, 7}, {500, 7}};
    for (auto [y, row] : drags) {
        creative_scroll_drag(screen, y);
        EXPECT_EQ(screen.scroll_row, row) << y;
    }
    // Negative steps scroll up. The last drag left the screen at row 7, so one step gives 6.
    creative_scroll_wheel(screen, -1);
    EXPECT_EQ(screen.scroll_row, 6);
    screen.scroll_row = 1;
    creative_scroll_wheel(screen, -3);
    EXPECT_EQ(screen.scroll_row, 0);
    creative_scroll_wheel(screen, INT32_MAX);
    EXPECT_EQ(screen.scroll_row, 7);
    // A shorter list pulls the row back in range.
    screen.search_text = "pearl";
    // Only the pearl matches, which leaves one row and nothing to scroll; kept at row 7, the grid
    // would show no stack at all.
    creative_set_search(screen, title_of_stack);
    EXPECT_EQ(screen.scroll_row, 0);

    // The bar is hit even though the search has just left too few stacks to scroll. Its left edge
    // at 175 counts as inside, x = 189 no longer does.
    EXPECT_TRUE(creative_scrollbar_hit(screen, 175, 18));
    EXPECT_FALSE(creative_scrollbar_hit(screen, 189, 18));
    // Changing tabs also clears the search text, so "pearl" does not carry over to the next tab.
    creative_select_tab(screen, tab_index(screen, "inventory"), title_of_stack);
    EXPECT_TRUE(screen.search_text.empty());
    EXPECT_FALSE(creative_scrollbar_hit(screen, 175, 100));  // the inventory tab does not scroll
    // The destroy slot lies below the place of the scroll bar on grid tabs, so x = 175 gives a
    // slot here where a grid tab has the bar.
    EXPECT_EQ(creative_slot_at(screen, 175, 113), (CreativeSlot{CreativeSlotKind::Destroy, 0}));
}

TEST(CreativeSlots, HitTestsOnGridAndInventoryTabs) {
    CreativeScreen screen = screen_of(10);
    using enum CreativeSlotKind;
    // Cells are 18 units square and start at (8, 17), one unit before the item's own corner. For
    // (169, 90) the column is 161 / 18, so 8, and the row 73 / 18, so 4: cell 4 * 9 + 8 = 44. The
    // hotbar below keeps its inventory numbers 36 to 44. At (173, 112) there is nothing, as the
    // destroy slot belongs to the inventory tab.
    const std::pair<std::array<float, 2>, CreativeSlot> grid[] = {
        {{8, 17}, {Grid, 0}},       {{25.9f, 34.9f}, {Grid, 0}}, {{26, 17}, {Grid, 1}},
        {{169, 90}, {Grid, 44}},    {{9, 112}, {Player, 36}},  {{160, 120}, {Player, 44}},
        {{180, 60}, {Nothing, 0}},  {{173, 112}, {Nothing, 0}},
    };
    for (const auto& [at, slot] : grid) EXPECT_EQ(creative_slot_at(screen, at[0], at[1]), slot) << at[0] << ", " << at[1];
    creative_select_tab(screen, tab_index(screen, "inventory"), title_of_stack);
    // The slots carry the numbers of the player's inventory screen: 5 to 8 armour, 9 to 35 the
    // main rows, 36 to 44 the hotbar, 45 the off hand.
    const std::pair<std::array<float, 2>, CreativeSlot> inventory[] = {
        {{54, 6}, {Player, 5}},   {{108, 33}, {Player, 8}}, {{35, 20}, {Player, 45}}, {{9, 54}, {Player, 9}},
        {{153, 90}, {Player, 35}}, {{9, 112}, {Player, 36}}, {{173, 112}, {Destroy, 0}}, {{9, 18}, {Nothing, 0}},
    };
    for (const auto& [at, slot] : inventory)
        EXPECT_EQ(creative_slot_at(screen, at[0], at[1]), slot) << at[0] << ", " << at[1];
}

// What a press may change: the 46 numbered slots, 0 to 45, and the stack on the pointer. All of
// them start out empty.
struct Hands {
    std::array<ItemStack, 46> inventory{};
    ItemStack carried;
};

TEST(CreativeClicks, GridPressesChangeOnlyTheCarriedStack) {
    CreativeScreen screen = screen_of(10);  // cell 0 a pearl, 1 a sword, 2.. oak logs, 10.. empty
    struct Case {
        const char* what;
        uint32_t cell;
        uint8_t button;
        bool shift;
        ItemStack carried, expected;
    };
    const ItemStack logs5 = item_stack_of(kOakLog, 5), stone5 = item_stack_of(kStone, 5);
    // Buttons are 0 left, 1 right and 2 middle. What a press does depends on the cell and the hand
    // together, so the cases pair empty, alike and different stacks. The pearl's limit of 16 shows
    // that adding one stops at the item's own maximum and not at 64.
    const Case cases[] = {
        {"left on an empty cell discards", 20, 0, false, logs5, {}},
        {"right on an empty cell takes one off", 20, 1, false, logs5, item_stack_of(kOakLog, 4)},
        {"middle with an empty hand takes a full stack", 0, 2, false, {}, item_stack_of(kPearl, 16)},
        {"middle with something in hand does nothing", 0, 2, false, stone5, stone5},
        {"left with an empty hand takes the table's count", 2, 0, false, {}, item_stack_of(kOakLog, 1)},
        {"shift-left with an empty hand takes a full stack", 2, 0, true, {}, item_stack_of(kOakLog, 64)},
        {"left on an alike stack adds one", 2, 0, false, logs5, item_stack_of(kOakLog, 6)},
        {"left on an alike full stack stays full", 0, 0, false, item_stack_of(kPearl, 16), item_stack_of(kPearl, 16)},
        {"shift-left on an alike stack fills it", 2, 0, true, logs5, item_stack_of(kOakLog, 64)},
        {"right on an alike stack takes one off", 2, 1, false, logs5, item_stack_of(kOakLog, 4)},
        {"left on another item discards", 2, 0, false, stone5, {}},
        {"right on another item takes one off", 2, 1, false, item_stack_of(kStone, 1), {}},
    };
    // The click changes the hand in place, so each case gets fresh Hands. The three apples in the
    // first hotbar slot would show a grid press that reached into the inventory.
    for (const Case& c : cases) {
        Hands hands;
        hands.inventory[36] = item_stack_of(kApple, 3);
        hands.carried = c.carried;
        const std::vector<CreativeSlotChange> changes = creative_screen_click(
            screen, {CreativeSlotKind::Grid, c.cell}, false, c.button, c.shift, hands.inventory, hands.carried, kMaxStack);
        // The carried stack is no inventory slot, so a grid press has no slot change to report.
        EXPECT_TRUE(changes.empty()) << c.what;
        EXPECT_EQ(hands.carried.empty, c.expected.empty) << c.what;
        // Item and count are compared for an empty hand too: a stack used up one by one, like the
        // single stone, must end up equal to a default one and not keep its old id.
        EXPECT_EQ(hands.carried.item_id, c.expected.item_id) << c.what;
        EXPECT_EQ(hands.carried.count, c.expected.count) << c.what;
        EXPECT_EQ(hands.inventory[36].count, 3) << c.what;
    }
}

TEST(CreativeClicks, ShiftOnTheHotbarOfAGridTabDeletesAndTheDestroySlotEmptiesAll) {
    CreativeScreen screen = screen_of(10);
    Hands hands;
    hands.inventory[38] = item_stack_of(kApple, 3);
    // On a grid tab the main rows are not on show, and Shift deletes the stack instead of moving
    // it. The change names the slot with an empty stack, and the array is updated in the same
    // call.
    std::vector<CreativeSlotChange> changes = creative_screen_click(screen, {CreativeSlotKind::Player, 38}, false, 0,
                                                                    true, hands.inventory, hands.carried, kMaxStack);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].slot, 38);
    EXPECT_FALSE(changes[0].drop);
    EXPECT_TRUE(changes[0].stack.empty);
    EXPECT_TRUE(hands.inventory[38].empty);
    // An empty slot sends nothing.
    EXPECT_TRUE(creative_screen_click(screen, {CreativeSlotKind::Player, 38}, false, 0, true, hands.inventory,
                                      hands.carried, kMaxStack)
                    .empty());

    creative_select_tab(screen, tab_index(screen, "inventory"), title_of_stack);
    // One stack each in the armour, the main rows and the off hand, so that clearing just one part
    // of the inventory would be noticed.
    hands.inventory[5] = item_stack_of(kStone, 1);
    hands.inventory[20] = item_stack_of(kStone, 2);
    hands.inventory[45] = item_stack_of(kApple, 1);
    hands.carried = item_stack_of(kOakLog, 7);
    changes = creative_screen_click(screen, {CreativeSlotKind::Destroy, 0}, false, 0, true, hands.inventory,
                                    hands.carried, kMaxStack);
    std::vector<uint16_t> slots;
    for (const CreativeSlotChange& change : changes) {
        slots.push_back(change.slot);
        EXPECT_TRUE(change.stack.empty);
    }
    // Slots that were empty already are left out, and the rest come in rising order. The carried
    // logs vanish without a change of their own.
    EXPECT_EQ(slots, (std::vector<uint16_t>{5, 20, 45}));
    for (const ItemStack& stack : hands.inventory) EXPECT_TRUE(stack.empty);
    EXPECT_TRUE(hands.carried.empty);

    // Without Shift only the carried stack goes.
    hands.inventory[9] = item_stack_of(kStone, 1);
    hands.carried = item_stack_of(kOakLog, 7);
    EXPECT_TRUE(creative_screen_click(screen, {CreativeSlotKind::Destroy, 0}, false, 0, false, hands.inventory,
                                      hands.carried, kMaxStack)
                    .empty());
    EXPECT_TRUE(hands.carried.empty);
    EXPECT_FALSE(hands.inventory[9].empty);
}

TEST(CreativeClicks, ShiftOnTheInventoryTabMovesTheStackHereAndSendsEveryChangedSlot) {
    CreativeScreen screen = screen_of(10);
    creative_select_tab(screen, tab_index(screen, "inventory"), title_of_stack);
    Hands hands;
    // Hotbar to the main rows: onto the alike stack first (10 fit), then the first empty slot.
    hands.inventory[9] = item_stack_of(kStone, 1);
    // Slot 40 holds 14 pearls and slot 12 has room for 16 - 6 = 10. The other 4 go to slot 10, the
    // first empty one, because the stone takes up slot 9.
    hands.inventory[12] = item_stack_of(kPearl, 6);
    hands.inventory[40] = item_stack_of(kPearl, 14);
    std::vector<CreativeSlotChange> changes = creative_screen_click(screen, {CreativeSlotKind::Player, 40}, false, 0,
                                                                    true, hands.inventory, hands.carried, kMaxStack);
    std::vector<std::pair<uint16_t, int32_t>> sent;
    for (const CreativeSlotChange& change : changes) sent.emplace_back(change.slot, change.stack.empty ? 0 : change.stack.count);
    // The changes are ordered by slot number, not by the order of the moves: the remainder in slot
    // 10 is listed before the filled stack in 12. Zero stands for the emptied source slot.
    EXPECT_EQ(sent, (std::vector<std::pair<uint16_t, int32_t>>{{10, 4}, {12, 16}, {40, 0}}));
    EXPECT_EQ(hands.inventory[10].item_id, kPearl);

    // Main rows to the hotbar, armour to the main rows.
    changes = creative_quick_move(hands.inventory, 9, kMaxStack);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].slot, 9);
    EXPECT_EQ(changes[1].slot, 36);
    hands.inventory[6] = item_stack_of(kSword, 1);
    changes = creative_quick_move(hands.inventory, 6, kMaxStack);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].slot, 6);
    EXPECT_EQ(changes[1].slot, 9);

    // With no room nothing moves and nothing is sent.
    for (size_t n = 9; n < 36; ++n) hands.inventory[n] = item_stack_of(kSword, 1);
    hands.inventory[44] = item_stack_of(kApple, 1);
    EXPECT_TRUE(creative_quick_move(hands.inventory, 44, kMaxStack).empty());
    EXPECT_EQ(hands.inventory[44].count, 1);
}

TEST(CreativeClicks, APlainPressOnAnInventorySlotTakesAndPutsLikeTheInventoryScreen) {
    CreativeScreen screen = screen_of(10);
    creative_select_tab(screen, tab_index(screen, "inventory"), title_of_stack);
    Hands hands;
    hands.inventory[20] = item_stack_of(kApple, 3);
    // A left press with an empty hand lifts the whole stack, and the slot is reported as empty.
    std::vector<CreativeSlotChange> changes = creative_screen_click(screen, {CreativeSlotKind::Player, 20}, false, 0,
                                                                    false, hands.inventory, hands.carried, kMaxStack);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].slot, 20);
    EXPECT_TRUE(changes[0].stack.empty);
    EXPECT_EQ(hands.carried.count, 3);
    // A right press puts down one of the three apples; the change carries the slot's new content,
    // not what is left in the hand.
    changes = creative_screen_click(screen, {CreativeSlotKind::Player, 36}, false, 1, false, hands.inventory,
                                    hands.carried, kMaxStack);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].slot, 36);
    EXPECT_EQ(changes[0].stack.count, 1);
    EXPECT_EQ(hands.carried.count, 2);
}

TEST(CreativeClicks, OutsideThePanelThrowsAndInsideNothingHappens) {
    CreativeScreen screen = screen_of(10);
    Hands hands;
    hands.carried = item_stack_of(kOakLog, 5);
    // The third argument says that the pointer is outside the panel. A right press there throws
    // one of the five logs, a left press the remaining four, and the change is marked as a drop
    // and holds the thrown stack.
    std::vector<CreativeSlotChange> changes =
        creative_screen_click(screen, {}, true, 1, false, hands.inventory, hands.carried, kMaxStack);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].drop);
    EXPECT_EQ(changes[0].stack.count, 1);
    EXPECT_EQ(hands.carried.count, 4);
    // The same empty slot with the flag off: a press on the bare panel keeps the carried stack.
    EXPECT_TRUE(creative_screen_click(screen, {}, false, 0, false, hands.inventory, hands.carried, kMaxStack).empty());
    EXPECT_EQ(hands.carried.count, 4);
    changes = creative_screen_click(screen, {}, true, 0, false, hands.inventory, hands.carried, kMaxStack);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].stack.count, 4);
    EXPECT_TRUE(hands.carried.empty);
}

TEST(CreativeClicks, NumberKeysPickAFullStackFromTheGridOnly) {
    CreativeScreen screen = screen_of(10);
    Hands hands;
    hands.inventory[39] = item_stack_of(kStone, 1);
    std::vector<CreativeSlotChange> changes =
        creative_pick_item(screen, {CreativeSlotKind::Grid, 0}, 3, hands.inventory, kMaxStack);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].slot, 39);
    EXPECT_EQ(changes[0].stack.item_id, kPearl);
    EXPECT_EQ(changes[0].stack.count, 16);
    EXPECT_EQ(hands.inventory[39].count, 16);
    // Cell 30 lies past the ten stacks of the list, so there is nothing to pick and the slot is
    // left alone.
    EXPECT_TRUE(creative_pick_item(screen, {CreativeSlotKind::Grid, 30}, 3, hands.inventory, kMaxStack).empty());
    EXPECT_TRUE(creative_pick_item(screen, {CreativeSlotKind::Player, 36}, 3, hands.inventory, kMaxStack).empty());
    // A grid scrolled down picks what it shows.
    screen = screen_of(100);
    // Two rows down, cell 0 shows stack 2 * 9 + 0 = 18, an oak log. Without the scroll row added,
    // the pearl at the head of the list would be picked.
    screen.scroll_row = 2;
    changes = creative_pick_item(screen, {CreativeSlotKind::Grid, 0}, 0, hands.inventory, kMaxStack);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].stack.item_id, kOakLog);
    EXPECT_EQ(changes[0].stack.count, 64);
}

}  // namespace creative_test
}  // namespace
