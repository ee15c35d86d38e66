// The item stack as the rest of the client sees it, apart from the readers that fill
// it: item_stack.h reads whole stacks and lists of them, item_component.h the
// component patch inside a stack. Both readers include this header and the stack
// reader uses the component reader, never the other way round.
//
// The stack holds only what its patch carried: an item kind's defaults (its name,
// its usual maximum damage) are looked up by whoever draws it, not filled in here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One slot. An empty slot is a state of its own, not a stack of count 0; a
// default-made ItemStack is the empty slot.
struct ItemStack {
    bool empty = true;  // when set, every other field keeps its default
    uint32_t item_id = 0;  // the item's protocol id, a position in the item registry
    int32_t count = 0;     // at least 1 for a stack read from the wire
    int32_t damage = 0;
    std::optional<int32_t> max_damage;
    std::optional<std::string> display_name;  // plain text: the custom name, else the item name
    std::vector<std::string> lore;            // plain text, one entry per line
    std::optional<uint32_t> dyed_color;       // 0xRRGGBB
    bool glint = false;
    bool unbreakable = false;
    std::optional<std::string> book_title;
    // A writable book's raw page strings, or a written book's pages in legacy
    // section-sign form.
    std::vector<std::string> book_pages;
    // The component patch bytes as read (both counts, the added components, the
    // removed ids); present exactly when the patch was not empty.
    std::optional<std::vector<uint8_t>> raw_patch;
    friend bool operator==(const ItemStack&, const ItemStack&) = default;
};

// A stack with an item and a count and nothing else set.
inline ItemStack item_stack_of(uint32_t item_id, int32_t count) {
    ItemStack stack;
    stack.empty = false;
    stack.item_id = item_id;
    stack.count = count;
    return stack;
}
