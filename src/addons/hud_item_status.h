// How worn the player's armour and held tool are, and how many of the held item (or, for
// a bow, of its arrows) the player carries: the lines of the HUD's armour element and
// its item counter. Also the search for an equal tool that the durability addon swaps
// in just before the held one breaks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gamedata/gamedata_tables.h"
#include "gamedata/item_table.h"
#include "net/item_types.h"

struct ItemStatus {
    std::string label;
    std::string value;
    bool has_fraction = false;
    float fraction = 0;  // uses left over the maximum, meaningful with has_fraction
    bool operator==(const ItemStatus&) const = default;
};

struct HudItemStatus {
    std::vector<ItemStatus> worn;            // helmet to boots, then the held tool
    std::optional<ItemStatus> held_count;    // absent when there is nothing to count
};

// The stack's own maximum damage, else the built-in durability of its item name; none
// when neither is known.
std::optional<int32_t> item_max_damage(const ItemStack& stack, const ItemTable& items, const GamedataTables* tables);

// The inventory is the 46 slots of the player's inventory window (5 to 8 armour, 9 to 35
// main, 36 to 44 hotbar, 45 off hand); selected is the hotbar position 0 to 8.
HudItemStatus hud_item_status(const ItemTable& items, const GamedataTables* tables, std::span<const ItemStack> slots,
                              uint8_t selected);

// A short Dutch name, the uses left and the fraction left. Counted in 64 bits: the
// server sends the damage, and any 32-bit damage against any maximum stays exact.
ItemStatus item_durability_status(const ItemTable& items, uint32_t item_id, int32_t damage, int32_t max_damage);

// The first slot of 9..35, then 36..44, other than the held one, holding the item with
// more than 10 uses left against the given maximum.
std::optional<size_t> inventory_find_replacement_slot(std::span<const ItemStack> slots, uint8_t selected,
                                                      uint32_t item_id, int32_t max_damage);
