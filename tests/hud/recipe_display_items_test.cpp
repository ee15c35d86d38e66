// A recipe's slot displays expanded into the stacks they stand for.
#include <gtest/gtest.h>

#include "hud/recipe_display_items.h"

namespace {
namespace recipe_display_items_test {

// Builds the display of one item by its id. Like the helpers below it wraps the chosen alternative
// in a SlotDisplay, so the case table can nest them freely.
SlotDisplay item(int32_t id) { return SlotDisplay{SlotDisplay::Item{id}}; }
// Names a tag without resolving it: the ids are only found when the context's map is consulted, so
// the same display can give items or nothing.
SlotDisplay tag(std::string name) { return SlotDisplay{SlotDisplay::IdSet{IdSet{IdSet::Tag{std::move(name)}}}}; }
// Carries its ids inside the display, so it needs no tag map.
SlotDisplay ids(std::vector<int32_t> list) { return SlotDisplay{SlotDisplay::IdSet{IdSet{IdSet::Ids{std::move(list)}}}}; }
SlotDisplay composite(std::vector<SlotDisplay> members) {
    return SlotDisplay{SlotDisplay::Composite{std::move(members)}};
}

// Keeps order and duplicates, so a comparison with its result also checks both. Counts are dropped
// here and must be checked apart.
std::vector<uint32_t> ids_of(const std::vector<ItemStack>& stacks) {
    std::vector<uint32_t> out;
    for (const ItemStack& s : stacks) out.push_back(s.item_id);
    return out;
}

TEST(RecipeDisplayItems, EveryKindInOrder) {
    const ItemTagMap tags = {{"planks", {5, 6, 7}}, {"empty", {}}};
    const std::vector<int32_t> fuels = {30, 31};
    // The context points at the tag map, so the map has to outlive each call that uses it.
    const RecipeDisplayContext context{&tags, fuels};
    struct Case {
        const char* what;
        SlotDisplay display;
        std::vector<uint32_t> ids;
    };
    const std::vector<Case> cases = {
        {"empty", SlotDisplay{SlotDisplay::Empty{}}, {}},
        {"any fuel", SlotDisplay{SlotDisplay::Placeholder{}}, {30, 31}},
        {"item", item(3), {3}},
        {"inline ids", ids({9, 9, 8}), {9, 9, 8}},
        {"named tag", tag("planks"), {5, 6, 7}},
        {"tag the map lacks", tag("logs"), {}},
        {"tag names match exactly", tag("Planks"), {}},
        {"item then tag", composite({item(2), tag("planks")}), {2, 5, 6, 7}},
        {"nested composite, depth first", composite({composite({item(1), item(2)}), item(3), composite({item(4)})}),
         {1, 2, 3, 4}},
        {"wrapped", SlotDisplay{SlotDisplay::Wrapped{tag("planks")}}, {5, 6, 7}},
        {"pair", SlotDisplay{SlotDisplay::WrappedSecond{SlotDisplay{SlotDisplay::WrappedFirst{item(4)}}}}, {4}},
        {"wrapped inside a composite", composite({SlotDisplay{SlotDisplay::Wrapped{item(8)}}, item(9)}), {8, 9}},
        {"negative ids stand for nothing", ids({-1, 2}), {2}},
    };
    for (const Case& c : cases) {
        const std::vector<ItemStack> stacks = recipe_display_items(c.display, context);
        EXPECT_EQ(ids_of(stacks), c.ids) << c.what;
        // None of the table's displays names a count, so each stack made from a bare id must hold
        // one item.
        for (const ItemStack& s : stacks) EXPECT_EQ(s.count, 1) << c.what;
    }
    // Without a map or fuels, tags and any fuel give nothing.
    EXPECT_TRUE(recipe_display_items(tag("planks"), RecipeDisplayContext{}).empty());
    EXPECT_TRUE(recipe_display_items(SlotDisplay{SlotDisplay::Placeholder{}}, RecipeDisplayContext{}).empty());
}

TEST(RecipeDisplayItems, StacksKeepTheirCountAndHugeTreesStop) {
    ItemStack four = item_stack_of(12, 4);
    // Lore stands for the data beyond id and count, which rebuilding the stack from its id would
    // lose.
    four.lore = {"regel"};
    const std::vector<ItemStack> stacks =
        recipe_display_items(composite({SlotDisplay{SlotDisplay::ItemStack{four}}, item(12)}), RecipeDisplayContext{});
    // An assertion that stops the test, because the lines below index both stacks.
    ASSERT_EQ(stacks.size(), 2u);
    EXPECT_EQ(stacks[0].count, 4);
    EXPECT_EQ(stacks[0].lore, four.lore);
    EXPECT_EQ(stacks[1].count, 1);

    // 256 members of a tag of 4096 ids: a million stacks asked, the list stops.
    std::vector<int32_t> many(4096, 1);
    // The repeated id is intended: duplicates are kept, so all 4096 entries count towards the
    // bound.
    const ItemTagMap tags = {{"veel", many}};
    // 256 times 4096 asks for 1,048,576 stacks from a tree that is itself small, so a bound on the
    // number of displays alone would not stop it.
    const SlotDisplay wide = composite(std::vector<SlotDisplay>(256, tag("veel")));
    EXPECT_EQ(recipe_display_items(wide, RecipeDisplayContext{&tags, {}}).size(), kRecipeDisplayItemsMax);
}

}  // namespace recipe_display_items_test
}  // namespace
