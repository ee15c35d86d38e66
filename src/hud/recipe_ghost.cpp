/*
 * Turns a recipe into entries tied to slots of the screen, then paints those entries. Building
 * drops whatever has no slot or no stacks, and drawing relies on that: it indexes the slot
 * positions and takes a remainder by the number of alternatives without checking. Entries must
 * therefore be drawn with a screen that still has the slots they were built for.
 */
#include "hud/recipe_ghost.h"

#include <cmath>

#include "hud/item_stack_draw.h"
#include "hud/recipe_book.h"
#include "ui/primitives.h"

namespace {

constexpr UiColor kGhostRed{1, 0, 0, 0.188f};
constexpr UiColor kGhostWash{1, 1, 1, 0.188f};

bool furnace_menu(int32_t menu_type) { return menu_type == 10 || menu_type == 14 || menu_type == 22; }

// The two early returns keep each entry's slot in range and its alternatives non-empty.
void add_entry(std::vector<GhostEntry>& entries, const ContainerScreen& screen, const ItemTagMap& tags,
               const SlotDisplay& display, size_t slot, bool result) {
    if (slot >= screen.slot_positions.size()) return;
    std::vector<ItemStack> stacks = recipe_display_items(display, RecipeDisplayContext{&tags, {}});
    if (stacks.empty()) return;
    entries.push_back(GhostEntry{std::move(stacks), slot, result});
}

}  // namespace

std::vector<GhostEntry> recipe_ghost_entries(const RecipeDisplay& display, const ContainerScreen& screen,
                                             const ItemTagMap& tags) {
    std::vector<GhostEntry> entries;
    const bool furnace = furnace_menu(screen.menu_type);
    // The result sits in slot 2 of a furnace menu, after input 0 and fuel 1; elsewhere it is slot
    // 0 and the grid starts at slot 1.
    add_entry(entries, screen, tags, recipe_result_display(display), furnace ? 2 : 0, true);
    const bool inventory = screen.menu_type == kMenuPlayerInventory;
    if (const auto* shapeless = std::get_if<RecipeDisplay::Shapeless>(&display.value)) {
        const size_t most = inventory ? 4 : 9;
        for (size_t i = 0; i < shapeless->ingredients.size() && i < most; ++i)
            add_entry(entries, screen, tags, shapeless->ingredients[i], 1 + i, false);
    } else if (const auto* shaped = std::get_if<RecipeDisplay::Shaped>(&display.value)) {
        // Ingredients are read with the recipe's width as the row length but placed with the
        // grid's. For a recipe 2 wide in a grid of 3, row 1 column 0 reads ingredient 2 and goes
        // to slot 1 + 3 = 4.
        const size_t grid = inventory ? 2 : 3;
        const size_t w = shaped->width, h = shaped->height;
        // Rows and columns past the grid would land in other slots.
        for (size_t r = 0; r < h && r < grid; ++r)
            for (size_t c = 0; c < w && c < grid; ++c)
                if (r * w + c < shaped->ingredients.size())
                    add_entry(entries, screen, tags, shaped->ingredients[r * w + c], 1 + r * grid + c, false);
    } else if (const auto* cooking = std::get_if<RecipeDisplay::Cooking>(&display.value)) {
        add_entry(entries, screen, tags, cooking->ingredient, 0, false);
        // The fuel ghost appears only while the real fuel slot is empty, so it never covers a
        // stack lying there.
        if (screen.slots.size() > 1 && screen.slots[1].empty) add_entry(entries, screen, tags, cooking->fuel, 1, false);
    }
    return entries;
}

void recipe_ghost_draw(UiDrawList& list, const ItemTable& items, float scale, float left, float top,
                       const ContainerScreen& screen, const std::vector<GhostEntry>& entries, float ticks) {
    const float s = scale;
    // A negative, infinite or NaN clock counts as 0, since converting such a float to an unsigned
    // integer is undefined. At 95 ticks the cycle is 3, so a place with two alternatives shows the
    // second.
    const uint64_t cycle = ticks > 0 && std::isfinite(ticks) ? static_cast<uint64_t>(ticks / 30) : 0;
    const bool furnace = furnace_menu(screen.menu_type);
    for (const GhostEntry& entry : entries) {
        const float x = left + static_cast<float>(screen.slot_positions[entry.slot].x);
        const float y = top + static_cast<float>(screen.slot_positions[entry.slot].y);
        if (entry.result && !furnace) ui_fill_rect(list, (x - 4) * s, (y - 4) * s, 24 * s, 24 * s, kGhostRed);
        else ui_fill_rect(list, x * s, y * s, 16 * s, 16 * s, kGhostRed);
        // A copy, because an ingredient's count is forced to 1 for drawing; a result keeps its own
        // count.
        ItemStack shown = entry.alternatives[cycle % entry.alternatives.size()];
        if (!entry.result) shown.count = 1;
        gui_draw_item_stack(list, items, s, x, y, shown);
        // Must come after the item: this translucent white over it is what makes it look faint.
        ui_fill_rect(list, x * s, y * s, 16 * s, 16 * s, kGhostWash);
    }
}
