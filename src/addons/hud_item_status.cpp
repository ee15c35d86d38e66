/*
 * Turns inventory slots into the short label and value pairs that the HUD shows for worn gear and
 * for the count of the held item. Both paths start from item_max_damage, which decides whether a
 * stack can wear out: if so it gets a durability status, otherwise it may be counted. The search
 * for a replacement tool uses the same slot numbering. The functions keep no state, and they check
 * slot and item indices against the sizes they are given before using them.
 */
#include "addons/hud_item_status.h"

#include <array>
#include <string_view>

namespace {

// Armour is in slots 5 to 8, the main inventory in 9 to 35 and the hotbar in 36 to 44, both ends
// included.
constexpr size_t kFirstArmourSlot = 5, kFirstMainSlot = 9, kFirstHotbarSlot = 36, kLastHotbarSlot = 44;

struct NameLabel {
    std::string_view name;
    std::string_view label;
};

// The leading underscore matters: "iron_pickaxe" does not end in "_axe", so it cannot be taken for
// an axe whatever the order of the rows.
constexpr std::array<NameLabel, 10> kSuffixLabels = {{
    {"_helmet", "Helm"},
    {"_chestplate", "Kuras"},
    {"_leggings", "Beenstukken"},
    {"_boots", "Laarzen"},
    {"_pickaxe", "Houweel"},
    {"_sword", "Zwaard"},
    {"_axe", "Bijl"},
    {"_shovel", "Schep"},
    {"_hoe", "Schoffel"},
    {"_spear", "Speer"},
}};

// Compared as whole names, so "crossbow" is not mistaken for "bow".
constexpr std::array<NameLabel, 10> kExactLabels = {{
    {"bow", "Boog"},
    {"mace", "Strijdknots"},
    {"brush", "Kwast"},
    {"elytra", "Elytra"},
    {"shield", "Schild"},
    {"shears", "Schaar"},
    {"trident", "Drietand"},
    {"crossbow", "Kruisboog"},
    {"fishing_rod", "Hengel"},
    {"flint_and_steel", "Vuursteen"},
}};

bool status_damageable(const ItemStack& stack, const ItemTable& items, const GamedataTables* tables) {
    const std::optional<int32_t> max = item_max_damage(stack, items, tables);
    return max && *max >= 1 && !stack.unbreakable;
}

// Suffixes go first, so all materials share one label: "iron_sword" and "diamond_sword" both give
// "Zwaard". A name in neither table keeps its display name.
std::string_view status_label(const ItemEntry& entry) {
    const std::string_view name = entry.name;
    for (const NameLabel& row : kSuffixLabels)
        if (name.ends_with(row.name)) return row.label;
    for (const NameLabel& row : kExactLabels)
        if (name == row.name) return row.label;
    return entry.display_name;
}

bool status_counted(std::span<const uint32_t> ids, uint32_t id) {
    for (const uint32_t wanted : ids)
        if (wanted == id) return true;
    return false;
}

// A bow or crossbow counts arrows, another item that wears out gives nothing, and the rest count
// their own kind. Stacks of 64 and 12 give "76".
std::optional<ItemStatus> held_count_status(const ItemTable& items, const GamedataTables* tables,
                                            std::span<const ItemStack> slots, size_t held_slot) {
    if (held_slot >= slots.size() || slots[held_slot].empty) return std::nullopt;
    const ItemStack& held = slots[held_slot];
    const ItemEntry* held_entry = held.item_id < items.entries.size() ? &items.entries[held.item_id] : nullptr;
    std::vector<uint32_t> ids;
    // Tested before durability, because a bow wears out itself and would otherwise end in the
    // branch without a count.
    if (held_entry && (held_entry->name == "bow" || held_entry->name == "crossbow")) {
        for (uint32_t id = 0; id < items.entries.size(); ++id) {
            const std::string& name = items.entries[id].name;
            if (name == "arrow" || name == "spectral_arrow" || name == "tipped_arrow") ids.push_back(id);
        }
        if (ids.empty()) return std::nullopt;
    } else if (status_damageable(held, items, tables)) {
        return std::nullopt;
    } else {
        ids.push_back(held.item_id);
    }
    int64_t total = 0;
    const ItemStack* first = nullptr;
    // Starts behind the armour slots and runs to the end of the span, so slots after the hotbar
    // count too.
    for (size_t slot = kFirstMainSlot; slot < slots.size(); ++slot) {
        const ItemStack& stack = slots[slot];
        if (stack.empty || !status_counted(ids, stack.item_id)) continue;
        total += stack.count;
        if (!first) first = &stack;
    }
    ItemStatus status;
    // The first matching stack gives the name, so mixed arrows carry the name of the kind found
    // first. With no arrows left, the bow's own name appears with "0".
    const uint32_t named = first ? first->item_id : held.item_id;
    if (named < items.entries.size()) status.label = items.entries[named].display_name;
    status.value = std::to_string(total);
    return status;
}

}  // namespace

// A maximum on the stack itself wins over the game data and is returned unchecked, so callers test
// for zero or less themselves.
std::optional<int32_t> item_max_damage(const ItemStack& stack, const ItemTable& items, const GamedataTables* tables) {
    if (stack.max_damage) return stack.max_damage;
    if (stack.item_id >= items.entries.size()) return std::nullopt;
    const ItemInfo* info = gamedata_item(tables, items.entries[stack.item_id].name);
    if (!info || info->durability <= 0) return std::nullopt;
    return info->durability;
}

// Needs a max_damage other than zero, as it divides by it. The text stops at "0", but the fraction
// is not clamped and goes below 0 when the damage exceeds the maximum.
ItemStatus item_durability_status(const ItemTable& items, uint32_t item_id, int32_t damage, int32_t max_damage) {
    ItemStatus status;
    if (item_id < items.entries.size()) status.label = status_label(items.entries[item_id]);
    const int64_t left = static_cast<int64_t>(max_damage) - damage;
    status.value = left >= 1 ? std::to_string(left) : "0";
    status.has_fraction = true;
    status.fraction = static_cast<float>(left) / static_cast<float>(max_damage);
    return status;
}

HudItemStatus hud_item_status(const ItemTable& items, const GamedataTables* tables, std::span<const ItemStack> slots,
                              uint8_t selected) {
    HudItemStatus out;
    const size_t held_slot = kFirstHotbarSlot + selected;
    // This order is the order of the rows: the four armour slots, then the held item.
    for (const size_t slot : {kFirstArmourSlot, kFirstArmourSlot + 1, kFirstArmourSlot + 2, kFirstArmourSlot + 3,
                              held_slot}) {
        if (slot >= slots.size()) continue;
        const ItemStack& stack = slots[slot];
        if (stack.empty || stack.item_id >= items.entries.size() || !status_damageable(stack, items, tables)) continue;
        out.worn.push_back(
            item_durability_status(items, stack.item_id, stack.damage, *item_max_damage(stack, items, tables)));
    }
    out.held_count = held_count_status(items, tables, slots, held_slot);
    return out;
}

// Returns the first match, main inventory before hotbar, leaving out the held slot. More than 10
// uses must remain: with a maximum of 250, damage 239 passes and 240 does not. That is well above
// the 3 at which durability_frame_step replaces, so a fresh tool is not swapped out again at once.
std::optional<size_t> inventory_find_replacement_slot(std::span<const ItemStack> slots, uint8_t selected,
                                                      uint32_t item_id, int32_t max_damage) {
    for (size_t slot = kFirstMainSlot; slot <= kLastHotbarSlot && slot < slots.size(); ++slot) {
        if (slot == kFirstHotbarSlot + selected) continue;
        const ItemStack& stack = slots[slot];
        if (stack.empty || stack.item_id != item_id) continue;
        if (static_cast<int64_t>(max_damage) - stack.damage > 10) return slot;
    }
    return std::nullopt;
}
