// Item stacks as the server sends them in every slot: inventories, containers,
// equipment, dropped items, trades, recipe displays and particles. A stack is an item
// id, a count and a patch of item data components. The protocol gives no length for
// a component, so every component type must be understood just to step over it; the
// few values the interface shows are kept, and the patch bytes are kept exactly as
// received so the creative-slot sender can send them back.
//
// The stack holds only what its patch carried: an item kind's defaults (its name,
// its usual maximum damage) are looked up by whoever draws it, not filled in here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "foundation/packet_reader.h"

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
};

// A stack with an item and a count and nothing else set.
ItemStack item_stack_of(uint32_t item_id, int32_t count);

inline constexpr size_t kMaxPatchComponentCount = 4096;  // each of the two patch counts
inline constexpr size_t kMaxItemStackListLength = 4096;
// Containers, bundles and charged projectiles hold stacks inside their components;
// the outermost stack is depth 0 and a stack deeper than this fails the read.
inline constexpr int kMaxItemStackDepth = 64;
// Component type ids 0 to kItemComponentTypeCount - 1 exist; not all are readable.
inline constexpr int32_t kItemComponentTypeCount = 122;

inline constexpr const char* kItemStackTooDeepMessage = "voorwerp is te diep genest";
inline constexpr const char* kInlineRegistryValueMessage = "onderdeel met een ingebouwde waarde";
inline constexpr const char* kUnknownItemComponentPrefix = "onbekend voorwerp-onderdeel ";

// One optional stack: a count of 0 or less is an empty slot and nothing more is read;
// otherwise the item id and a component patch follow. On error nothing of the stack
// is returned.
Result<ItemStack> packet_read_item_stack(PacketReader& reader);

// A list of optional stacks (empty slots included) as read so far, and the error that
// stopped the read, if any. A bad list length stops it before any slot; a bad slot
// stops it with the slots before it kept, and the reader is left somewhere inside
// the bad slot, so nothing after the list can be read.
struct ItemStackList {
    std::vector<ItemStack> items;
    std::optional<Error> error;
};
ItemStackList packet_read_item_stacks(PacketReader& reader);

// A component patch (added count, removed count, the added components, the removed
// type ids) applied to the given stack in wire order. The first error ends the read;
// the stack may then hold part of the patch and should be dropped.
Result<void> read_component_patch(PacketReader& reader, ItemStack& stack);

// The data of one component whose type id the caller has already read. It consumes
// exactly the component's bytes, so the reader's position before and after gives the
// component's length. Unreadable type ids fail with "onbekend voorwerp-onderdeel N".
Result<void> read_item_component(PacketReader& reader, int32_t type_id, ItemStack& stack);
