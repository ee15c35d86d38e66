// The recipe book's data: the recipes the server unlocked for the player and the
// book's open and filter flags, its tabs per book type, and the page list a tab shows
// (recipes of one group share a slot, marked craftable when the items at hand
// suffice). The page list is never kept: it is rebuilt from the book and the open
// screen whenever the panel is drawn or clicked.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "gamedata/item_table.h"
#include "hud/container_screen.h"
#include "hud/recipe_display_items.h"
#include "net/recipe_display.h"

enum class RecipeBookType : uint8_t { Crafting = 0, Furnace = 1, BlastFurnace = 2, Smoker = 3 };
inline constexpr size_t kRecipeBookTypes = 4;

struct RecipeBook {
    // (open, filtering) per book type.
    std::array<std::array<bool, 2>, kRecipeBookTypes> settings{};
    std::map<int32_t, RecipeBookEntry> recipes;  // by display id
    friend bool operator==(const RecipeBook&, const RecipeBook&) = default;
};

// What the panel keeps between frames for the whole run: its search, tab and page.
struct RecipeBookUi {
    std::string search_text;
    size_t selected_tab = 0;
    size_t page = 0;
    bool search_focused = false;
};

// What the panel shows of the picks made in one world: the alternatives opened over a
// slot, the server's ghost recipe and the recipe last asked for. They belong to the
// containers of that world and go with it.
struct RecipePicks {
    // The alternatives of one slot: display id and whether it can be crafted now.
    std::optional<std::vector<std::pair<int32_t, bool>>> overlay;
    float overlay_x = 0, overlay_y = 0;  // GUI units
    std::optional<RecipeDisplay> ghost;  // the server's ghost recipe
    int32_t ghost_container = 0;
    std::optional<int32_t> last_placed;  // the display id last asked for
    friend bool operator==(const RecipePicks&, const RecipePicks&) = default;
};

inline constexpr size_t kRecipeSearchMaxChars = 50;
inline constexpr size_t kRecipeSlotsPerPage = 20;

// None for a menu without a recipe book.
std::optional<RecipeBookType> recipe_book_type_of_menu(int32_t menu_type);
// 2 for the player inventory's grid, 3 otherwise.
uint32_t recipe_book_grid_size(int32_t menu_type);
bool recipe_book_open_flag(const RecipeBook& book, RecipeBookType type);
bool recipe_book_filtering(const RecipeBook& book, RecipeBookType type);

// The server's news. Additions replace entries of the same id; a replacing message
// forgets the whole book first.
void recipe_book_add(RecipeBook& book, RecipeAdditions additions);
void recipe_book_remove(RecipeBook& book, std::span<const int32_t> display_ids);
// Open, then filtering, for each of the four book types in order.
void recipe_book_set_settings(RecipeBook& book, const bool (&flags)[8]);

// One tab of a book type: its icon items (by name) and the categories it covers.
struct RecipeBookTabInfo {
    std::vector<std::string_view> icons;
    std::vector<int32_t> categories;
};
// The type's tabs in order; the first covers all of the type's categories.
std::span<const RecipeBookTabInfo> recipe_book_tab_table(RecipeBookType type);

struct RecipeBookTabButton {
    size_t tab = 0;  // index into the type's tab table
    float x = 0, y = 0, width = 35, height = 27;
};
// The first tab always, the others when some recipe of their categories fits; stacked
// 27 apart from (x, y).
std::vector<RecipeBookTabButton> recipe_book_tabs(const RecipeBook& book, RecipeBookType type, uint32_t grid_size,
                                                  float x, float y);

// Whether the entry goes in this book at this grid size.
bool recipe_fits(const RecipeBookEntry& entry, RecipeBookType type, uint32_t grid_size);

// Item id -> how many the player has at hand that count for crafting.
using ItemCounts = std::unordered_map<uint32_t, int64_t>;
// The grid or furnace slots and the 36 player slots of the screen; damaged, enchanted
// and named stacks do not count.
ItemCounts recipe_book_counts(const ContainerScreen& screen);

// Whether every ingredient of the entry can get an item of its own from the counts:
// a matching of ingredients to item units, found by augmenting paths, so a full book
// costs little even where no assignment exists.
bool recipe_craftable(const ItemTagMap& tags, const ItemCounts& counts, const RecipeBookEntry& entry);

struct RecipeSlot {
    std::vector<int32_t> recipes;    // display ids of one group that fit, in id order
    std::vector<int32_t> craftable;  // those of them that can be crafted now
};

struct RecipePageList {
    std::vector<RecipeSlot> slots;
    bool filtering = false;
    std::string search;
};

// The slots of the selected tab; empty when the tab index is past the type's tabs.
RecipePageList recipe_book_update(const RecipeBook& book, const RecipeBookUi& ui, RecipeBookType type,
                                  const ContainerScreen& screen, const ItemTable& items, const ItemTagMap& tags);

// The slot display of what the recipe makes.
const SlotDisplay& recipe_result_display(const RecipeDisplay& display);

// ceil(slots / 20).
size_t recipe_book_page_count(size_t slots);
