// Stacks and stack lists; the component patch inside a stack is item_component.cpp's.
#include "net/item_stack.h"

#include <algorithm>
#include <utility>

#include "net/item_component.h"

namespace {

// Fills a default (empty) stack in place, so a list grows without moving stacks.
Result<void> read_item_stack_into(PacketReader& reader, ItemStack& stack) {
    const int32_t count = TRY(packet_read_varint(reader));
    if (count <= 0) return {};
    const int32_t item_id = TRY(packet_read_varint(reader));
    stack.empty = false;
    stack.item_id = static_cast<uint32_t>(item_id);
    stack.count = count;
    const uint8_t* patch_start = reader.position;
    TRY(read_component_patch(reader, stack));
    const size_t patch_size = static_cast<size_t>(reader.position - patch_start);
    // The empty patch is exactly its two zero counts; anything longer is kept so the
    // creative-slot sender can send the stack back as the server described it.
    if (patch_size >= 3) stack.raw_patch.emplace(patch_start, reader.position);
    return {};
}

}  // namespace

Result<ItemStack> packet_read_item_stack(PacketReader& reader) {
    ItemStack stack;
    TRY(read_item_stack_into(reader, stack));
    return stack;
}

ItemStackList packet_read_item_stacks(PacketReader& reader) {
    ItemStackList list;
    auto count = packet_read_count(reader, kMaxItemStackListLength);
    if (!count.ok()) {
        list.error = std::move(count).error();
        return list;
    }
    // Every slot takes at least one byte, so a count beyond the bytes left is cut
    // short by the read below, not by a large reservation.
    list.items.reserve(std::min(*count, reader.remaining));
    for (size_t i = 0; i < *count; i++) {
        Result<void> read = read_item_stack_into(reader, list.items.emplace_back());
        if (!read.ok()) {
            list.items.pop_back();  // no partly read stack leaves the reader
            list.error = std::move(read).error();
            return list;
        }
    }
    return list;
}
