// The item stacks a recipe's slot display stands for (one item, one stack, a tag's
// items, any fuel, or several of these), in a fixed order, so the recipe book can show
// and cycle the alternatives and test what the player has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/item_types.h"
#include "net/recipe_display.h"

using ItemTagMap = std::unordered_map<std::string, std::vector<int32_t>>;

struct RecipeDisplayContext {
    const ItemTagMap* item_tags = nullptr;  // none: every tag name is unknown
    std::span<const int32_t> fuels;
};

// A tree of composites over large tags could ask for billions of stacks; the list
// stops growing here.
inline constexpr size_t kRecipeDisplayItemsMax = 65536;

// The stacks in display order, duplicates kept; items made from an id have count 1.
std::vector<ItemStack> recipe_display_items(const SlotDisplay& display, const RecipeDisplayContext& context);
