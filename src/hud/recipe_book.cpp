/*
 * Keeps the unlocked recipes and turns them into what the book shows: its tabs and the slots of
 * the selected tab. recipe_book_update counts the items at hand, walks the tab's categories,
 * gathers recipes into groups and tests each with recipe_fits and recipe_craftable. The craftable
 * test is a matching problem, because one item kind may serve several ingredients. Nothing
 * computed here is cached, so changes to the book or the screen show at the next call.
 */
#include "hud/recipe_book.h"

#include <algorithm>
#include <bitset>

#include "base/lower_case.h"

namespace {

// Category order matters: recipe_book_update fills a tab's slots category by category, so the
// first tab here lists 2, then 0, 3 and 1. A number above kMaxTabCategory would index past the
// bitset in recipe_book_tabs.
const RecipeBookTabInfo kCraftingTabs[] = {
    {{"compass"}, {2, 0, 3, 1}},
    {{"iron_axe", "golden_sword"}, {2}},
    {{"bricks"}, {0}},
    {{"lava_bucket", "apple"}, {3}},
    {{"redstone"}, {1}},
};
const RecipeBookTabInfo kFurnaceTabs[] = {
    {{"compass"}, {4, 5, 6}},
    {{"porkchop"}, {4}},
    {{"stone"}, {5}},
    {{"lava_bucket", "emerald"}, {6}},
};
const RecipeBookTabInfo kBlastFurnaceTabs[] = {
    {{"compass"}, {7, 8}},
    {{"redstone_ore"}, {7}},
    {{"iron_shovel", "golden_leggings"}, {8}},
};
const RecipeBookTabInfo kSmokerTabs[] = {
    {{"compass"}, {9}},
    {{"porkchop"}, {9}},
};

constexpr size_t kRecipeTabHeight = 27;

// The categories the server uses for the book's tabs; others never show.
constexpr int32_t kMaxTabCategory = 9;

// The candidate items of one ingredient.
std::span<const int32_t> candidates_of(const IdSet& set, const ItemTagMap& tags) {
    // The result points into the set or the tag map and is valid only while they are unchanged. An
    // unknown tag gives no candidates, which makes its ingredient impossible to fill.
    if (const IdSet::Ids* ids = std::get_if<IdSet::Ids>(&set.value)) return ids->ids;
    const auto found = tags.find(std::get<IdSet::Tag>(set.value).name);
    if (found == tags.end()) return {};
    return found->second;
}

// Ingredients matched to item units: each item can take as many ingredients as the
// player holds of it. Kuhn's augmenting paths with capacities.
struct UnitMatching {
    std::vector<std::vector<uint32_t>> edges;    // ingredient -> items
    std::vector<int64_t> capacity;               // item -> units
    std::vector<std::vector<uint32_t>> holders;  // item -> ingredients taking a unit
    std::vector<uint8_t> visited;                // item, during one search

    // Finds a unit for the ingredient, moving earlier holders to other items where needed. Say
    // ingredient 0 accepts oak or birch and took the only oak, and ingredient 1 accepts only oak:
    // the search finds oak full, moves ingredient 0 to birch and gives oak to ingredient 1.
    bool augment(uint32_t ingredient) {
        for (const uint32_t item : edges[ingredient]) {
            if (visited[item]) continue;
            // Marking the item before recursing ends cycles. It also keeps the holder reference
            // below valid, since the recursion skips this item and so cannot push into the vector
            // being walked.
            visited[item] = 1;
            if (static_cast<int64_t>(holders[item].size()) < capacity[item]) {
                holders[item].push_back(ingredient);
                return true;
            }
            for (uint32_t& holder : holders[item]) {
                if (augment(holder)) {
                    // The old holder has already been added to its new item's list, so overwriting
                    // its place here completes the move and leaves this item's count unchanged.
                    holder = ingredient;
                    return true;
                }
            }
        }
        return false;
    }
};

bool stack_counts(const ItemStack& stack) {
    return !stack.empty && stack.count > 0 && stack.damage <= 0 && !stack.glint && !stack.display_name;
}

void add_counts(ItemCounts& counts, const std::vector<ItemStack>& slots, size_t first, size_t end) {
    for (size_t i = first; i < end && i < slots.size(); ++i)
        if (stack_counts(slots[i])) counts[slots[i].item_id] += slots[i].count;
}

bool result_name_holds(const RecipeBookEntry& entry, const ItemTable& items, const ItemTagMap& tags,
                       const std::string& lower_search) {
    // Only the first stack of the result is searched by name. With no stack, or an item id past
    // the table, the name stays empty and a non-empty search fails. The search text must already
    // be lower case.
    const std::vector<ItemStack> stacks =
        recipe_display_items(recipe_result_display(entry.display), RecipeDisplayContext{&tags, {}});
    std::string name;
    if (!stacks.empty() && stacks[0].item_id < items.entries.size()) name = items.entries[stacks[0].item_id].display_name;
    return lower_case_text(name).find(lower_search) != std::string::npos;
}

}  // namespace

std::optional<RecipeBookType> recipe_book_type_of_menu(int32_t menu_type) {
    switch (menu_type) {
        case kMenuPlayerInventory:
        case 12: return RecipeBookType::Crafting;
        case 14: return RecipeBookType::Furnace;
        case 10: return RecipeBookType::BlastFurnace;
        case 22: return RecipeBookType::Smoker;
        default: return std::nullopt;
    }
}

uint32_t recipe_book_grid_size(int32_t menu_type) { return menu_type == kMenuPlayerInventory ? 2 : 3; }

bool recipe_book_open_flag(const RecipeBook& book, RecipeBookType type) {
    return book.settings[static_cast<size_t>(type)][0];
}

bool recipe_book_filtering(const RecipeBook& book, RecipeBookType type) {
    return book.settings[static_cast<size_t>(type)][1];
}

void recipe_book_add(RecipeBook& book, RecipeAdditions additions) {
    if (additions.replace) book.recipes.clear();
    for (auto& [entry, flags] : additions.entries) {
        // The id is copied first because the entry is moved from in the next call.
        const int32_t id = entry.display_id;
        book.recipes.insert_or_assign(id, std::move(entry));
    }
}

void recipe_book_remove(RecipeBook& book, std::span<const int32_t> display_ids) {
    for (const int32_t id : display_ids) book.recipes.erase(id);
}

void recipe_book_set_settings(RecipeBook& book, const bool (&flags)[8]) {
    // Flags come in pairs: type 0 reads flags 0 and 1, type 3 reads flags 6 and 7.
    for (size_t t = 0; t < kRecipeBookTypes; ++t) book.settings[t] = {flags[2 * t], flags[2 * t + 1]};
}

std::span<const RecipeBookTabInfo> recipe_book_tab_table(RecipeBookType type) {
    switch (type) {
        case RecipeBookType::Crafting: return kCraftingTabs;
        case RecipeBookType::Furnace: return kFurnaceTabs;
        case RecipeBookType::BlastFurnace: return kBlastFurnaceTabs;
        case RecipeBookType::Smoker: return kSmokerTabs;
    }
    return {};
}

bool recipe_fits(const RecipeBookEntry& entry, RecipeBookType type, uint32_t grid_size) {
    // Any cooking recipe passes for all three furnace types; the categories of the tabs are what
    // keep them apart.
    if (type != RecipeBookType::Crafting) return std::holds_alternative<RecipeDisplay::Cooking>(entry.display.value);
    if (const auto* shaped = std::get_if<RecipeDisplay::Shaped>(&entry.display.value))
        return shaped->width <= grid_size && shaped->height <= grid_size;
    // Shapeless recipes need only enough cells, 4 on a grid of 2 and 9 on a grid of 3. A shaped
    // recipe 3 wide and 1 high fails on the small grid although it has just three cells.
    if (const auto* shapeless = std::get_if<RecipeDisplay::Shapeless>(&entry.display.value))
        return shapeless->ingredients.size() <= static_cast<size_t>(grid_size) * grid_size;
    return false;
}

std::vector<RecipeBookTabButton> recipe_book_tabs(const RecipeBook& book, RecipeBookType type, uint32_t grid_size,
                                                  float x, float y) {
    // One walk over the book finds the categories that have something to show.
    std::bitset<kMaxTabCategory + 1> shown_categories;
    // The bounds check must come before the bitset lookup, which does not check its index. Once a
    // category is known to show, its other recipes skip the fit test.
    for (const auto& [id, entry] : book.recipes)
        if (entry.category >= 0 && entry.category <= kMaxTabCategory && !shown_categories[entry.category] &&
            recipe_fits(entry, type, grid_size))
            shown_categories[entry.category] = true;
    std::vector<RecipeBookTabButton> buttons;
    const std::span<const RecipeBookTabInfo> table = recipe_book_tab_table(type);
    for (size_t tab = 0; tab < table.size(); ++tab) {
        bool shown = tab == 0;
        for (const int32_t category : table[tab].categories) shown = shown || shown_categories[category];
        if (!shown) continue;
        // The position counts the buttons already made, not the table index, so hidden tabs leave
        // no gap: if only tabs 0 and 2 show, tab 2 sits at y + 27. The button still carries its
        // table index.
        const float at = y + static_cast<float>(kRecipeTabHeight * buttons.size());
        buttons.push_back(RecipeBookTabButton{tab, x, at, 35, static_cast<float>(kRecipeTabHeight)});
    }
    return buttons;
}

ItemCounts recipe_book_counts(const ContainerScreen& screen) {
    ItemCounts counts;
    switch (screen.menu_type) {
        // The end is exclusive: slots 1 to 4 count here and 1 to 9 for menu 12, with slot 0 left
        // out. The furnace types count slots 0 and 1 but not 2.
        case kMenuPlayerInventory: add_counts(counts, screen.slots, 1, 5); break;
        case 12: add_counts(counts, screen.slots, 1, 10); break;
        case 10:
        case 14:
        case 22: add_counts(counts, screen.slots, 0, 2); break;
        default: break;
    }
    add_counts(counts, screen.slots, screen.first_player_slot, screen.first_player_slot + kContainerPlayerSlots);
    return counts;
}

bool recipe_craftable(const ItemTagMap& tags, const ItemCounts& counts, const RecipeBookEntry& entry) {
    // An entry without an ingredient list cannot be judged and counts as not craftable.
    if (!entry.ingredients || entry.ingredients->empty()) return false;
    const std::vector<IdSet>& ingredients = *entry.ingredients;
    const int64_t needed = static_cast<int64_t>(ingredients.size());
    UnitMatching matching;
    matching.edges.resize(ingredients.size());
    // Only the items at hand take part, numbered as they are met; a player holds few
    // kinds, so a plain list finds them.
    std::vector<uint32_t> item_ids;
    for (size_t i = 0; i < ingredients.size(); ++i) {
        for (const int32_t id : candidates_of(ingredients[i], tags)) {
            // A negative id would turn into a large unsigned one in the cast below.
            if (id < 0) continue;
            const auto held = counts.find(static_cast<uint32_t>(id));
            if (held == counts.end() || held->second < 1) continue;
            const auto known = std::find(item_ids.begin(), item_ids.end(), held->first);
            // Taken before the push: for an item not yet known, the distance to the end is the
            // index it is about to get.
            const uint32_t index = static_cast<uint32_t>(known - item_ids.begin());
            if (known == item_ids.end()) {
                item_ids.push_back(held->first);
                // No recipe takes more units of one item than it has ingredients.
                matching.capacity.push_back(std::min(held->second, needed));
            }
            matching.edges[i].push_back(index);
        }
        // One ingredient with nothing at hand settles the answer before any matching.
        if (matching.edges[i].empty()) return false;
    }
    matching.holders.resize(matching.capacity.size());
    for (uint32_t i = 0; i < ingredients.size(); ++i) {
        // Each search needs fresh marks, or items tried for an earlier ingredient would be passed
        // over. If no path exists for one ingredient, later ones cannot create it, so the first
        // failure is final.
        matching.visited.assign(matching.capacity.size(), 0);
        if (!matching.augment(i)) return false;
    }
    return true;
}

RecipePageList recipe_book_update(const RecipeBook& book, const RecipeBookUi& ui, RecipeBookType type,
                                  const ContainerScreen& screen, const ItemTable& items, const ItemTagMap& tags) {
    RecipePageList list;
    list.filtering = recipe_book_filtering(book, type);
    list.search = ui.search_text;
    const std::span<const RecipeBookTabInfo> table = recipe_book_tab_table(type);
    // The selected tab is kept separately from the book type, so an index such as 4 from the
    // crafting book can meet the smoker's two tabs. The list then has no slots but still carries
    // the filter and search.
    if (ui.selected_tab >= table.size()) return list;
    const ItemCounts counts = recipe_book_counts(screen);
    const uint32_t grid = recipe_book_grid_size(screen.menu_type);
    const std::string lower_search = lower_case_text(ui.search_text);
    for (const int32_t category : table[ui.selected_tab].categories) {
        // Slots in order of creation; a group's later entries join its first slot.
        std::vector<std::vector<const RecipeBookEntry*>> groups;
        // Made anew per category, so the same group number in two categories gives two slots.
        std::unordered_map<int32_t, size_t> group_slot;
        for (const auto& [id, entry] : book.recipes) {
            if (entry.category != category) continue;
            if (!entry.group) {
                groups.push_back({&entry});
                continue;
            }
            // If the group is new, groups.size() is the index of the slot that the next line
            // appends.
            const auto [at, added] = group_slot.try_emplace(*entry.group, groups.size());
            if (added) groups.emplace_back();
            groups[at->second].push_back(&entry);
        }
        for (const std::vector<const RecipeBookEntry*>& group : groups) {
            RecipeSlot slot;
            // An empty search matches at once. Otherwise one fitting recipe whose result name
            // matches keeps the whole group, including its recipes that do not match.
            bool found = lower_search.empty();
            for (const RecipeBookEntry* entry : group) {
                if (!recipe_fits(*entry, type, grid)) continue;
                slot.recipes.push_back(entry->display_id);
                if (recipe_craftable(tags, counts, *entry)) slot.craftable.push_back(entry->display_id);
                if (!found) found = result_name_holds(*entry, items, tags, lower_search);
            }
            if (slot.recipes.empty()) continue;
            // With the filter on, a slot needs at least one craftable recipe. Its full recipe list
            // is kept even then, and the panel picks which of the two lists to use.
            if (slot.craftable.empty() && list.filtering) continue;
            if (!found) continue;
            list.slots.push_back(std::move(slot));
        }
    }
    return list;
}

const SlotDisplay& recipe_result_display(const RecipeDisplay& display) {
    // The spelled-out return type keeps this a reference into the display instead of a copy, so
    // the display must outlive it.
    return std::visit([](const auto& kind) -> const SlotDisplay& { return kind.result; }, display.value);
}

// Rounds up: 41 slots give (41 + 19) / 20 = 3 pages, and no slots give 0 pages.
size_t recipe_book_page_count(size_t slots) { return (slots + kRecipeSlotsPerPage - 1) / kRecipeSlotsPerPage; }
