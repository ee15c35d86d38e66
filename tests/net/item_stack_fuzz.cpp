// Reads the input as the play packets do: the first byte picks an item stack list (as
// in container content), a run of single stacks (as in equipment), or bare
// components after a count (as in merchant offers); the rest is the wire data. It
// checks what callers rely on: no read past the input, an empty slot carries nothing,
// a kept patch is a piece of the input, and the same bytes always read the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "net/item_stack.h"
#include "net/item_component.h"

namespace {

void check_stack(const ItemStack& stack, const uint8_t* data, size_t size) {
    if (stack.empty) {
        if (stack.count != 0 || stack.raw_patch || !stack.lore.empty() || stack.display_name) std::abort();
        return;
    }
    if (stack.count < 1) std::abort();
    if (stack.raw_patch) {
        const std::vector<uint8_t>& patch = *stack.raw_patch;
        if (patch.size() < 3 || patch.size() > size) std::abort();
        // The patch bytes must appear in the input as received.
        bool found = false;
        for (size_t at = 0; at + patch.size() <= size && !found; at++)
            found = std::memcmp(data + at, patch.data(), patch.size()) == 0;
        if (!found) std::abort();
    }
    if (stack.dyed_color && *stack.dyed_color > 0xFFFFFFu) std::abort();
}

bool same_stack(const ItemStack& a, const ItemStack& b) {
    return a.empty == b.empty && a.item_id == b.item_id && a.count == b.count && a.damage == b.damage &&
           a.max_damage == b.max_damage && a.display_name == b.display_name && a.lore == b.lore &&
           a.dyed_color == b.dyed_color && a.glint == b.glint && a.unbreakable == b.unbreakable &&
           a.book_title == b.book_title && a.book_pages == b.book_pages && a.raw_patch == b.raw_patch;
}

size_t read_list(const uint8_t* data, size_t size, ItemStackList& out) {
    PacketReader reader = packet_reader(std::span(data, size));
    out = packet_read_item_stacks(reader);
    return reader.remaining;
}

}  // namespace

int item_stack_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0] % 3;
    const uint8_t* body = data + 1;
    const size_t body_size = size - 1;

    if (mode == 0) {
        ItemStackList first;
        const size_t left = read_list(body, body_size, first);
        if (left > body_size || first.items.size() > kMaxItemStackListLength) std::abort();
        for (const ItemStack& stack : first.items) check_stack(stack, body, body_size);
        ItemStackList second;
        if (read_list(body, body_size, second) != left) std::abort();
        if (second.items.size() != first.items.size() || second.error.has_value() != first.error.has_value()) std::abort();
        for (size_t i = 0; i < first.items.size(); i++)
            if (!same_stack(first.items[i], second.items[i])) std::abort();
        if (first.error && first.error->message != second.error->message) std::abort();
    } else if (mode == 1) {
        PacketReader reader = packet_reader(std::span(body, body_size));
        while (reader.remaining > 0) {
            const size_t before = reader.remaining;
            Result<ItemStack> stack = packet_read_item_stack(reader);
            if (reader.remaining > before) std::abort();
            if (!stack.ok()) break;
            check_stack(*stack, body, body_size);
        }
    } else {
        PacketReader reader = packet_reader(std::span(body, body_size));
        ItemStack stack = item_stack_of(1, 1);
        for (int i = 0; i < 64 && reader.remaining > 0; i++) {
            Result<int32_t> type_id = packet_read_varint(reader);
            if (!type_id.ok()) break;
            const size_t before = reader.remaining;
            Result<void> read = read_item_component(reader, *type_id, stack);
            if (reader.remaining > before) std::abort();
            if (!read.ok()) {
                if (read.error().message.empty()) std::abort();
                break;
            }
        }
        check_stack(stack, body, body_size);
    }
    return 0;
}
