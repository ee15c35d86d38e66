// One item stack in the interface: its icon from the item-icon atlas, the enchantment
// glint over it, the durability bar and the count; and the stack's title line in its
// rarity colour. Every hotbar, container and creative slot draws through these.
#pragma once

#include <string>
#include <string_view>

#include "gamedata/item_table.h"
#include "net/item_types.h"
#include "ui/draw_list.h"

// The stack with its 16 x 16 icon at (x, y) in GUI units, every position and size
// multiplied by the scale. An item id outside the list draws nothing.
void gui_draw_item_stack(UiDrawList& list, const ItemTable& items, float scale, float x, float y,
                         const ItemStack& stack);

// Writes a count for an item drawn at (x, y) GUI pixels: nothing for a count of 1
// unless forced, else the digits right-aligned at the slot's edge, with shadow.
void gui_draw_stack_count(UiDrawList& list, float scale, float x, float y, int32_t count, bool forced,
                          UiColor colour);

// "", "§e", "§b" or "§d" for rarity 0 to 3 (taken modulo 4).
std::string_view item_rarity_code(uint32_t rarity);
// The rarity of the item's id text in the built-in item table; 0 when it is not there.
uint32_t item_rarity_of(const ItemTable& items, uint32_t item_id);

// The stack's title: its rarity colour (an enchanted stack one step rarer, up to rare),
// then "§o" and its own name, or the item's display name.
std::string item_title(const ItemTable& items, const ItemStack& stack);

// Items that always glint, whatever their stack says.
bool item_glints_by_default(std::string_view id_text);
