// The ghost recipe: after the player asked for a recipe the server could not fill, its
// items are shown faintly in the grid and result slots, cycling through the
// alternatives of each place.
#pragma once

#include <cstddef>
#include <vector>

#include "gamedata/item_table.h"
#include "hud/container_screen.h"
#include "hud/recipe_display_items.h"
#include "ui/draw_list.h"

struct GhostEntry {
    std::vector<ItemStack> alternatives;  // never empty
    size_t slot = 0;
    bool result = false;
};

// Where the recipe's result and ingredients go on this screen; places without
// alternatives or without a slot are left out.
std::vector<GhostEntry> recipe_ghost_entries(const RecipeDisplay& display, const ContainerScreen& screen,
                                             const ItemTagMap& tags);

// Draws the entries over the panel whose corner is (left, top) in GUI units; each place
// shows its alternatives in turn, 30 ticks each.
void recipe_ghost_draw(UiDrawList& list, const ItemTable& items, float scale, float left, float top,
                       const ContainerScreen& screen, const std::vector<GhostEntry>& entries, float ticks);
