// The recipe book's data: the server's recipes and flags, which tabs show, the page
// list per tab with groups, filtering and search, and whether the items at hand make a
// recipe.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "hud/recipe_book.h"

namespace {
namespace recipe_book_test {

// Builds small recipe books by hand and checks what the book's calls answer for them. The builders
// make entries, add passes them to recipe_book_add in one batch, and recipe_book_update turns
// book, UI state, screen, items and tags into a page list. recipes_of and craftable_of flatten
// that list to display ids, so a whole page compares in one line. Tests share no state, but inside
// a test the book, UI and inventory carry over, so moving a step changes what later checks see.
SlotDisplay item(int32_t id) { return SlotDisplay{SlotDisplay::Item{id}}; }
IdSet ids(std::vector<int32_t> list) { return IdSet{IdSet::Ids{std::move(list)}}; }
IdSet tag(std::string name) { return IdSet{IdSet::Tag{std::move(name)}}; }

// Leaves the group unset, and moves needs into an optional, so an empty list still counts as
// present. Tests that want no ingredient list at all must reset the field afterwards.
RecipeBookEntry entry_of(int32_t id, RecipeDisplay display, int32_t category, std::vector<IdSet> needs) {
    RecipeBookEntry entry;
    entry.display_id = id;
    entry.display = std::move(display);
    entry.category = category;
    entry.ingredients = std::move(needs);
    return entry;
}

// The display decides the size, w by h places all filled with item 1, while needs holds what must
// be at hand. The two are independent: a 3 x 3 display may have empty needs.
RecipeBookEntry shaped(int32_t id, uint32_t w, uint32_t h, int32_t result, int32_t category,
                       std::vector<IdSet> needs = {}) {
    RecipeDisplay::Shaped display;
    display.width = w, display.height = h;
    // The cast comes before the multiplication so that the product is worked out in size_t, not in
    // 32 bits.
    display.ingredients.assign(static_cast<size_t>(w) * h, item(1));
    display.result = item(result);
    return entry_of(id, RecipeDisplay{std::move(display)}, category, std::move(needs));
}

// Without a width and height, only the piece count n can decide the fit: four pieces are listed
// for the 2 x 2 grid, five need the 3 x 3 one.
RecipeBookEntry shapeless(int32_t id, size_t n, int32_t result, int32_t category, std::vector<IdSet> needs = {}) {
    RecipeDisplay::Shapeless display;
    display.ingredients.assign(n, item(1));
    display.result = item(result);
    return entry_of(id, RecipeDisplay{std::move(display)}, category, std::move(needs));
}

RecipeBookEntry cooking(int32_t id, int32_t result, int32_t category) {
    RecipeDisplay::Cooking display;
    display.result = item(result);
    RecipeBookEntry entry = entry_of(id, RecipeDisplay{std::move(display)}, category, {});
    // entry_of stored an empty list; the reset makes the entry one that has no list.
    entry.ingredients.reset();
    return entry;
}

// Takes and returns the entry by value, so it can wrap a builder call inside an entry list.
RecipeBookEntry grouped(RecipeBookEntry entry, int32_t group) {
    entry.group = group;
    return entry;
}

// One call is one batch: with replace set, recipes from earlier batches are gone afterwards. The
// entries are the function's own copy, so the loop may move out of them.
void add(RecipeBook& book, std::vector<RecipeBookEntry> entries, bool replace = false) {
    RecipeAdditions additions;
    additions.replace = replace;
    for (RecipeBookEntry& e : entries) additions.entries.emplace_back(std::move(e), 0);
    recipe_book_add(book, std::move(additions));
}

// An item's id is its position in the list, so the order of names matters: with {"plank", "stick"}
// a stick is id 1.
ItemTable items_named(std::vector<std::string> names) {
    ItemTable items;
    for (const std::string& name : names) items.entries.push_back(ItemEntry{name, name, std::nullopt});
    return items;
}

// The layout is dereferenced unchecked, so pass only menu types that have one. -1 stands for the
// player's own inventory.
ContainerScreen screen(int32_t menu_type) { return *container_screen_layout(1, menu_type, "t"); }

std::vector<size_t> shown_tabs(const RecipeBook& book, RecipeBookType type, uint32_t grid) {
    std::vector<size_t> out;
    for (const RecipeBookTabButton& b : recipe_book_tabs(book, type, grid, 10, 100)) {
        // The size of out before the push is the button's row, so the third shown button must sit
        // at 100 + 2 * 27 = 154. Hidden tabs leave no gap.
        EXPECT_EQ(b.y, 100 + 27.0f * static_cast<float>(out.size()));
        out.push_back(b.tab);
    }
    return out;
}

using Lists = std::vector<std::vector<int32_t>>;
Lists recipes_of(const RecipePageList& list) {
    Lists out;
    for (const RecipeSlot& s : list.slots) out.push_back(s.recipes);
    return out;
}
// Keeps the slot order of recipes_of, so the two results can be read side by side; an empty inner
// list is a slot with nothing craftable.
Lists craftable_of(const RecipePageList& list) {
    Lists out;
    for (const RecipeSlot& s : list.slots) out.push_back(s.craftable);
    return out;
}

TEST(RecipeBookData, ServerNewsAddsRemovesReplacesAndSetsFlags) {
    RecipeBook book;
    add(book, {shaped(5, 1, 1, 0, 0), shaped(3, 1, 1, 0, 0)});
    add(book, {shaped(5, 2, 2, 0, 1)});  // the same id again replaces its entry
    ASSERT_EQ(book.recipes.size(), 2u);
    // Id 5 was added first, yet 3 comes first: the book is ordered by display id, not by arrival.
    EXPECT_EQ(book.recipes.begin()->first, 3);
    EXPECT_EQ(book.recipes.at(5).category, 1);
    // 99 was never added; removing an unknown id must leave the rest alone.
    const int32_t gone[] = {3, 99};
    recipe_book_remove(book, gone);
    EXPECT_EQ(book.recipes.size(), 1u);
    add(book, {shaped(7, 1, 1, 0, 0)}, true);
    ASSERT_EQ(book.recipes.size(), 1u);
    EXPECT_EQ(book.recipes.begin()->first, 7);

    // The flags come in pairs of open and filtering, for crafting, furnace, blast furnace and
    // smoker in turn. Furnace filtering is thus index 3, and smoker open is index 6.
    const bool flags[8] = {true, false, false, true, true, true, false, false};
    recipe_book_set_settings(book, flags);
    EXPECT_TRUE(recipe_book_open_flag(book, RecipeBookType::Crafting));
    EXPECT_FALSE(recipe_book_filtering(book, RecipeBookType::Crafting));
    EXPECT_TRUE(recipe_book_filtering(book, RecipeBookType::Furnace));
    EXPECT_TRUE(recipe_book_open_flag(book, RecipeBookType::BlastFurnace));
    EXPECT_FALSE(recipe_book_open_flag(book, RecipeBookType::Smoker));

    // Menus and their books.
    EXPECT_EQ(recipe_book_type_of_menu(-1), RecipeBookType::Crafting);
    EXPECT_EQ(recipe_book_type_of_menu(12), RecipeBookType::Crafting);
    EXPECT_EQ(recipe_book_type_of_menu(14), RecipeBookType::Furnace);
    EXPECT_EQ(recipe_book_type_of_menu(10), RecipeBookType::BlastFurnace);
    EXPECT_EQ(recipe_book_type_of_menu(22), RecipeBookType::Smoker);
    // Menus without a recipe book give an empty optional, not a default type.
    EXPECT_FALSE(recipe_book_type_of_menu(2));
    EXPECT_FALSE(recipe_book_type_of_menu(17));
}

TEST(RecipeBookData, GridSizeDecidesWhatIsListedAndWhichTabsShow) {
    RecipeBook book;
    // Category 2 only has a 3 x 3 recipe, category 3 only a five-piece shapeless one.
    add(book, {shaped(1, 3, 3, 0, 2), shapeless(2, 5, 0, 3), shaped(3, 2, 2, 0, 1)});
    const ItemTable items = items_named({"a", "b"});
    const ItemTagMap tags;
    RecipeBookUi ui;
    const RecipePageList inventory = recipe_book_update(book, ui, RecipeBookType::Crafting, screen(-1), items, tags);
    EXPECT_EQ(recipes_of(inventory), (Lists{{3}}));
    const RecipePageList table = recipe_book_update(book, ui, RecipeBookType::Crafting, screen(12), items, tags);
    // Tab 0 walks categories 2, 0, 3, 1 in that order.
    EXPECT_EQ(recipes_of(table), (Lists{{1}, {2}, {3}}));

    // In the inventory only tab 0 and the redstone tab (category 1) show, stacked.
    EXPECT_EQ(shown_tabs(book, RecipeBookType::Crafting, 2), (std::vector<size_t>{0, 4}));
    // Tabs 1 to 4 stand for categories 2, 0, 3 and 1. Nothing here has category 0, so tab 2 is
    // missing even with the larger grid.
    EXPECT_EQ(shown_tabs(book, RecipeBookType::Crafting, 3), (std::vector<size_t>{0, 1, 3, 4}));
    // A furnace book shows only cooking recipes; crafting ones fit no furnace tab.
    EXPECT_EQ(shown_tabs(book, RecipeBookType::Furnace, 3), (std::vector<size_t>{0}));
    // Category 5 belongs to the furnace's tab 2, which appears as soon as one cooking recipe fits
    // it.
    add(book, {cooking(9, 0, 5)});
    EXPECT_EQ(shown_tabs(book, RecipeBookType::Furnace, 3), (std::vector<size_t>{0, 2}));
    EXPECT_EQ(recipes_of(recipe_book_update(book, ui, RecipeBookType::Furnace, screen(14), items, tags)),
              (Lists{{9}}));
    // A tab index past the type's tabs lists nothing.
    ui.selected_tab = 2;
    EXPECT_TRUE(recipe_book_update(book, ui, RecipeBookType::Smoker, screen(22), items, tags).slots.empty());
}

TEST(RecipeBookData, GroupsShareASlotWithinOneCategory) {
    RecipeBook book;
    // Recipe 3 joins the slot opened by 1 although 2 lies between them, and 2 keeps its own place
    // after that slot. Recipe 4 comes last because tab 0 walks category 2 before category 0.
    add(book, {grouped(shaped(1, 1, 1, 0, 2), 7), shaped(2, 1, 1, 0, 2), grouped(shaped(3, 1, 1, 0, 2), 7),
               grouped(shaped(4, 1, 1, 0, 0), 7), grouped(shaped(5, 3, 3, 0, 0), 8)});
    const ItemTable items = items_named({"a"});
    RecipeBookUi ui;
    const RecipePageList list = recipe_book_update(book, ui, RecipeBookType::Crafting, screen(-1), items, {});
    // Group 7 in category 2 is one slot opened by its first entry; in category 0 it is
    // another; group 8 has nothing that fits the 2 x 2 grid and is dropped.
    EXPECT_EQ(recipes_of(list), (Lists{{1, 3}, {2}, {4}}));
}

TEST(RecipeBookData, FilteringAndWhatCountsAtHand) {
    constexpr int32_t kPlank = 0, kStick = 1;
    RecipeBook book;
    // With one plank and one stick at hand, recipes 1 and 2 can each be made, but 3 wants two
    // sticks. Craftability is judged per recipe, so 1 and 2 need not be makeable together.
    add(book, {grouped(shaped(1, 1, 1, 0, 2, {ids({kPlank})}), 4), grouped(shaped(2, 1, 1, 0, 2, {ids({kStick})}), 4),
               shaped(3, 1, 1, 0, 2, {ids({kStick}), ids({kStick})})});
    const ItemTable items = items_named({"plank", "stick"});
    ContainerScreen inv = screen(-1);
    inv.slots[2] = item_stack_of(kPlank, 1);  // a crafting grid slot
    inv.slots[20] = item_stack_of(kStick, 1);
    RecipeBookUi ui;
    RecipePageList list = recipe_book_update(book, ui, RecipeBookType::Crafting, inv, items, {});
    EXPECT_EQ(recipes_of(list), (Lists{{1, 2}, {3}}));
    // Without filtering, the slot of recipe 3 stays listed with an empty craftable list; the
    // filter below drops it.
    EXPECT_EQ(craftable_of(list), (Lists{{1, 2}, {}}));
    // The first index is the book type, crafting here, and the second picks its filtering flag.
    book.settings[0][1] = true;
    list = recipe_book_update(book, ui, RecipeBookType::Crafting, inv, items, {});
    EXPECT_TRUE(list.filtering);
    EXPECT_EQ(recipes_of(list), (Lists{{1, 2}}));

    // Damaged, enchanted and named stacks do not count; the result slot does not either.
    struct Case {
        const char* what;
        std::function<void(ItemStack&)> change;
    };
    const std::vector<Case> cases = {
        {"damaged", [](ItemStack& s) { s.damage = 3; }},
        {"enchanted", [](ItemStack& s) { s.glint = true; }},
        {"named", [](ItemStack& s) { s.display_name = "Mijn stok"; }},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh copy, so the changes don't pile up and inv keeps its plain
        // stick for the sums below.
        ContainerScreen changed = inv;
        c.change(changed.slots[20]);
        // Slot 20 holds the only stick, so an ignored stack must leave no entry for its id at all,
        // not an entry of zero.
        EXPECT_EQ(recipe_book_counts(changed).count(kStick), 0u) << c.what;
    }
    // Slot 0 is the crafting result. Its 5 sticks must be left out, giving 1 from slot 20 plus 2
    // from slot 44, which is 3.
    inv.slots[0] = item_stack_of(kStick, 5);
    inv.slots[44] = item_stack_of(kStick, 2);  // the last hotbar slot
    EXPECT_EQ(recipe_book_counts(inv).at(kStick), 3);
    // The furnace counts its ingredient and fuel slots but not its output.
    ContainerScreen furnace = screen(14);
    furnace.slots[0] = item_stack_of(kPlank, 1);
    furnace.slots[1] = item_stack_of(kPlank, 2);
    furnace.slots[2] = item_stack_of(kPlank, 4);
    furnace.slots[3] = item_stack_of(kPlank, 8);  // the first player slot
    // 1 + 2 + 8 = 11, without the 4 in the output. Each slot holds a different power of two, so a
    // wrong sum shows which slots were counted.
    EXPECT_EQ(recipe_book_counts(furnace).at(kPlank), 11);
}

TEST(RecipeBookData, CraftabilityCases) {
    // "logs" is known but empty, while "wool" below is absent from the map; both must leave an
    // ingredient that nothing can fill.
    const ItemTagMap tags = {{"planks", {10, 11}}, {"logs", {}}};
    auto entry = [](std::vector<IdSet> needs) { return shaped(1, 1, 1, 0, 0, std::move(needs)); };
    struct Case {
        const char* what;
        std::vector<IdSet> needs;
        ItemCounts counts;
        bool craftable;
    };
    // An item at hand can serve only one ingredient, so the choice matters. In the case of {1, 2},
    // {2, 3}, {1} with one of each, taking the first fit in list order uses 1 and then 2 and
    // leaves nothing for the last. The answer is 2, 3, 1, which needs earlier choices to be
    // revised.
    const std::vector<Case> cases = {
        {"no requirements", {}, {{1, 64}}, false},
        {"one item twice, one at hand", {ids({1}), ids({1})}, {{1, 1}}, false},
        {"one item twice, two at hand", {ids({1}), ids({1})}, {{1, 2}}, true},
        {"the wider ingredient takes what is left", {ids({1, 2}), ids({1})}, {{1, 1}, {2, 1}}, true},
        {"order in the list does not trap", {ids({1, 2}), ids({2, 3}), ids({1})}, {{1, 1}, {2, 1}, {3, 1}}, true},
        {"three want two items", {ids({1, 2}), ids({1, 2}), ids({1, 2})}, {{1, 1}, {2, 1}}, false},
        {"a tag", {tag("planks"), tag("planks")}, {{10, 1}, {11, 1}}, true},
        {"a tag the map lacks", {tag("wool")}, {{10, 5}}, false},
        {"an empty tag", {tag("logs")}, {{10, 5}}, false},
        {"a count of zero is nothing", {ids({1})}, {{1, 0}}, false},
        {"negative ids are no item", {ids({-1})}, {{1, 1}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(recipe_craftable(tags, c.counts, entry(c.needs)), c.craftable) << c.what;
    // An entry with no ingredient list is uncraftable, just like one with an empty list, whatever
    // is at hand.
    RecipeBookEntry none = shaped(1, 1, 1, 0, 0);
    none.ingredients.reset();
    EXPECT_FALSE(recipe_craftable(tags, {{1, 1}}, none));
}

// The search as first described: fewest candidates first, each candidate tried in list
// order with a unit taken and given back when the rest fails.
bool backtracking_reference(const ItemTagMap& tags, ItemCounts counts, const std::vector<IdSet>& needs) {
    // Needed because assign(0) would succeed at once on an empty list, whereas a recipe without
    // requirements counts as not craftable.
    if (needs.empty()) return false;
    std::vector<std::vector<int32_t>> lists;
    for (const IdSet& set : needs) {
        if (const auto* list = std::get_if<IdSet::Ids>(&set.value)) {
            lists.push_back(list->ids);
        } else {
            const auto found = tags.find(std::get<IdSet::Tag>(set.value).name);
            // An unknown tag becomes an empty candidate list, on which the search fails just as it
            // does for a tag with no items.
            lists.push_back(found == tags.end() ? std::vector<int32_t>{} : found->second);
        }
    }
    // The order changes only how soon dead ends show, not the answer: an ingredient with no
    // candidates comes first and ends the search at once.
    std::stable_sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
    // assign(i) says whether ingredients i and later can be filled from what is left in counts.
    // For {1} and {1, 2} with one of each, the first takes item 1, the second finds none left and
    // takes 2, and the call past the end returns true.
    std::function<bool(size_t)> assign = [&](size_t i) {
        if (i == lists.size()) return true;
        for (const int32_t id : lists[i]) {
            // Must come before the cast, which would turn a negative id into a large unsigned one.
            if (id < 0) continue;
            // Looking up an id that isn't held adds it with zero. That and the units taken stay in
            // this function, since counts is a copy.
            int64_t& held = counts[static_cast<uint32_t>(id)];
            if (held < 1) continue;
            --held;
            if (assign(i + 1)) return true;
            // Gives the unit back before the next candidate is tried; otherwise a failed branch
            // would use up items for the branches after it.
            ++held;
        }
        return false;
    };
    return assign(0);
}

TEST(RecipeBookData, MatchingAgreesWithTheBacktrackingSearch) {
    // The fixed seed repeats the same cases on each run, so a failing case number can be run
    // again.
    std::mt19937 random(20260316);
    const ItemTagMap tags = {{"a", {0, 1}}, {"b", {2, 3, 4}}, {"c", {}}};
    size_t craftable = 0;
    constexpr int kCases = 5000;
    for (int n = 0; n < kCases; ++n) {
        // From one to six ingredients, never none; the empty list has its own case in the table
        // above.
        std::vector<IdSet> needs(1 + random() % 6);
        for (IdSet& need : needs) {
            if (random() % 5 == 0) {
                // Picks a tag from "a" to "d". "c" is empty and "d" is not in the map, so both
                // kinds of unfillable tag turn up.
                need = tag(std::string(1, static_cast<char>('a' + random() % 4)));
                continue;
            }
            std::vector<int32_t> list(1 + random() % 4);
            // Ids run from 0 to 5, and about one in twenty is lowered by 7 to between -7 and -2,
            // to cover negative ids. An id may occur twice in one list.
            for (int32_t& id : list) id = static_cast<int32_t>(random() % 6) - (random() % 20 == 0 ? 7 : 0);
            need = ids(std::move(list));
        }
        ItemCounts counts;
        // About a third of the ids get no entry and the others hold 0 to 2, so a missing id and a
        // stored zero are both tried.
        for (uint32_t id = 0; id < 6; ++id)
            if (random() % 3 != 0) counts[id] = random() % 3;
        RecipeBookEntry entry = shaped(1, 1, 1, 0, 0, needs);
        const bool expected = backtracking_reference(tags, counts, needs);
        // Stops at the first disagreement, as the message names the case to look into.
        ASSERT_EQ(recipe_craftable(tags, counts, entry), expected) << "case " << n;
        craftable += expected ? 1 : 0;
    }
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(craftable, kCases / 10u);
    EXPECT_LT(craftable, kCases * 9u / 10u);
}

TEST(RecipeBookData, SearchByFirstResultNameAndPages) {
    RecipeBook book;
    // The results are Oak Planks for recipe 1, Stick for 2 and Golden Apple for 3. Only 3 matches
    // "apple", but 2 shares its group.
    add(book, {shaped(1, 1, 1, 0, 2), grouped(shaped(2, 1, 1, 2, 2), 3), grouped(shaped(3, 1, 1, 1, 2), 3)});
    const ItemTable items = items_named({"Oak Planks", "Golden Apple", "Stick"});
    RecipeBookUi ui;
    // Upper case against "Golden Apple": the search ignores case and matches inside the name.
    ui.search_text = "APPLE";
    // The group's slot is kept whole when one of its entries matches.
    EXPECT_EQ(recipes_of(recipe_book_update(book, ui, RecipeBookType::Crafting, screen(12), items, {})),
              (Lists{{2, 3}}));
    ui.search_text = "plank";
    EXPECT_EQ(recipes_of(recipe_book_update(book, ui, RecipeBookType::Crafting, screen(12), items, {})),
              (Lists{{1}}));
    // The letters of "apple" in another order: the text must occur as it stands, with no fuzzy
    // matching.
    ui.search_text = "appel";
    EXPECT_TRUE(recipe_book_update(book, ui, RecipeBookType::Crafting, screen(12), items, {}).slots.empty());

    // Twenty slots fill a page and a started page counts as a whole one, but an empty list has no
    // pages rather than one blank page.
    EXPECT_EQ(recipe_book_page_count(0), 0u);
    EXPECT_EQ(recipe_book_page_count(20), 1u);
    EXPECT_EQ(recipe_book_page_count(21), 2u);
}

TEST(RecipeBookData, BadInputStaysBounded) {
    // Ten thousand recipes whose ingredients offer a thousand candidates each, some by
    // tags the map lacks: the page list is built and nothing is craftable.
    RecipeBook book;
    ItemTagMap tags = {{"many", {}}};
    for (int32_t i = 0; i < 1000; ++i) tags["many"].push_back(5000 + i);
    std::vector<RecipeBookEntry> entries;
    for (int32_t i = 0; i < 10000; ++i)
        entries.push_back(shapeless(i, 4, 0, 2, {tag("many"), tag("many"), tag("gone"), tag("many")}));
    add(book, std::move(entries));
    ContainerScreen inv = screen(-1);
    // Fills the 36 player slots with ids 5009 to 5044, 64 of each. All are in "many", so three
    // ingredients can be filled and "gone" alone blocks the recipe.
    for (size_t i = 9; i < 45; ++i) inv.slots[i] = item_stack_of(static_cast<uint32_t>(5000 + i), 64);
    RecipeBookUi ui;
    const RecipePageList list = recipe_book_update(book, ui, RecipeBookType::Crafting, inv, items_named({"x"}), tags);
    EXPECT_EQ(list.slots.size(), 10000u);
    for (const RecipeSlot& slot : list.slots) ASSERT_TRUE(slot.craftable.empty());
    // With the tag known, every recipe is made from what is held.
    tags["gone"] = {5010};
    const RecipePageList known = recipe_book_update(book, ui, RecipeBookType::Crafting, inv, items_named({"x"}), tags);
    // The entries have no group, so each slot holds one recipe, and one craftable id means that
    // recipe can be made.
    for (const RecipeSlot& slot : known.slots) ASSERT_EQ(slot.craftable.size(), 1u);
}

}  // namespace recipe_book_test
}  // namespace
