// Item stacks as the server sends them in every slot: inventories, containers,
// equipment, dropped items, trades, recipe displays and particles. A stack is an item
// id, a count and a patch of item data components (read by item_component.h). The
// patch bytes are kept exactly as received so the creative-slot sender can send them
// back.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "base/error.h"
#include "foundation/packet_reader.h"
#include "net/item_types.h"

inline constexpr size_t kMaxItemStackListLength = 4096;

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
