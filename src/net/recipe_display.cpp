// Readers for recipe displays, slot displays, id sets and recipe-book entries, and
// the recipe-book-add packet built from them.
//
// Slot displays nest through their wrapping and composite kinds and nothing on the
// wire bounds how deep, so the recursion carries its level and stops at
// kSlotDisplayMaxDepth instead of letting a packet of a few kilobytes exhaust the
// stack. Every list is bounded before anything is reserved, and a reservation never
// exceeds what the remaining bytes could hold.
#include "net/recipe_display.h"

#include <algorithm>

#include "foundation/nbt.h"
#include "net/item_component.h"

namespace {

constexpr size_t kTagNameMax = 32767;
constexpr size_t kPatternNameMax = 32767;

// A list can never hold more elements than the bytes left could encode; reserving
// more would only let a hostile count waste memory.
size_t reservable(const PacketReader& reader, size_t count, size_t min_element_bytes = 1) {
    return std::min(count, reader.remaining / min_element_bytes);
}

// The shortest entry: display id, a four-byte display, group, category, the
// ingredients flag and the flags byte after it.
constexpr size_t kMinEntryBytes = 9;

Result<SlotDisplay> read_slot_display_at(PacketReader& reader, int depth);

Result<std::vector<SlotDisplay>> read_slot_display_list_at(PacketReader& reader, int depth) {
    size_t count = TRY(packet_read_count(reader, kSlotDisplayListMax));
    std::vector<SlotDisplay> displays;
    displays.reserve(reservable(reader, count));
    for (size_t i = 0; i < count; ++i) displays.push_back(TRY(read_slot_display_at(reader, depth)));
    return displays;
}

Result<Boxed<SlotDisplay>> read_boxed(PacketReader& reader, int depth) {
    return Boxed<SlotDisplay>(TRY(read_slot_display_at(reader, depth)));
}

// Kind 5 sends the item id before the count, the reverse of a slot's stack.
Result<SlotDisplay::ItemStack> read_item_stack_display(PacketReader& reader) {
    int32_t item_id = TRY(packet_read_varint(reader));
    int32_t count = TRY(packet_read_varint(reader));
    ItemStack stack = item_stack_of(static_cast<uint32_t>(item_id), count);
    const uint8_t* patch_start = reader.position;
    TRY(read_component_patch(reader, stack));
    // Same rule as for slot stacks: an empty patch is exactly its two zero counts.
    size_t patch_length = static_cast<size_t>(reader.position - patch_start);
    if (patch_length >= 3) stack.raw_patch = std::vector<uint8_t>(patch_start, reader.position);
    return SlotDisplay::ItemStack{Boxed<ItemStack>(std::move(stack))};
}

// The trim pattern of a smithing display: a registry reference, or with 0 the
// pattern itself (asset id, description text, decal flag). Read only to step over it.
Result<void> skip_pattern_reference(PacketReader& reader) {
    int32_t reference = TRY(packet_read_varint(reader));
    if (reference != 0) return {};
    TRY(packet_read_string(reader, kPatternNameMax));
    TRY(packet_read_nbt(reader));
    TRY(packet_read_u8(reader));
    return {};
}

Result<SlotDisplay> read_slot_display_at(PacketReader& reader, int depth) {
    if (depth > kSlotDisplayMaxDepth) return invalid_data(kSlotDisplayTooDeepMessage);
    int32_t kind = TRY(packet_read_varint(reader));
    int next = depth + 1;
    switch (static_cast<uint32_t>(kind)) {
        case 0: return SlotDisplay{SlotDisplay::Empty{}};
        case 1: return SlotDisplay{SlotDisplay::Placeholder{}};
        case 2: return SlotDisplay{SlotDisplay::Wrapped{TRY(read_boxed(reader, next))}};
        case 3: {
            Boxed<SlotDisplay> inner = TRY(read_boxed(reader, next));
            TRY(packet_read_varint(reader));
            return SlotDisplay{SlotDisplay::Wrapped{std::move(inner)}};
        }
        case 4: return SlotDisplay{SlotDisplay::Item{TRY(packet_read_varint(reader))}};
        case 5: return SlotDisplay{TRY(read_item_stack_display(reader))};
        case 6: return SlotDisplay{SlotDisplay::IdSet{TRY(read_id_set(reader))}};
        case 7: {
            TRY(read_slot_display_at(reader, next));
            return SlotDisplay{SlotDisplay::WrappedSecond{TRY(read_boxed(reader, next))}};
        }
        case 8: {
            Boxed<SlotDisplay> first = TRY(read_boxed(reader, next));
            TRY(read_slot_display_at(reader, next));
            TRY(skip_pattern_reference(reader));
            return SlotDisplay{SlotDisplay::WrappedFirst{std::move(first)}};
        }
        case 9: {
            Boxed<SlotDisplay> first = TRY(read_boxed(reader, next));
            TRY(read_slot_display_at(reader, next));
            return SlotDisplay{SlotDisplay::Wrapped{std::move(first)}};
        }
        case 10:
            return SlotDisplay{SlotDisplay::Composite{TRY(read_slot_display_list_at(reader, next))}};
        default:
            return invalid_data("onbekend soort vakje in een recept: " + std::to_string(kind));
    }
}

uint32_t size_from_wire(int32_t value) { return value < 1 ? 0u : static_cast<uint32_t>(value); }

}  // namespace

Result<SlotDisplay> read_slot_display(PacketReader& reader) {
    return read_slot_display_at(reader, 1);
}

Result<std::vector<SlotDisplay>> read_slot_display_list(PacketReader& reader) {
    return read_slot_display_list_at(reader, 1);
}

Result<RecipeDisplay> read_recipe_display(PacketReader& reader) {
    int32_t kind = TRY(packet_read_varint(reader));
    switch (kind) {
        case 0: {
            RecipeDisplay::Shapeless shapeless;
            shapeless.ingredients = TRY(read_slot_display_list(reader));
            shapeless.result = TRY(read_slot_display(reader));
            shapeless.station = TRY(read_slot_display(reader));
            return RecipeDisplay{std::move(shapeless)};
        }
        case 1: {
            RecipeDisplay::Shaped shaped;
            shaped.width = size_from_wire(TRY(packet_read_varint(reader)));
            shaped.height = size_from_wire(TRY(packet_read_varint(reader)));
            shaped.ingredients = TRY(read_slot_display_list(reader));
            shaped.result = TRY(read_slot_display(reader));
            shaped.station = TRY(read_slot_display(reader));
            return RecipeDisplay{std::move(shaped)};
        }
        case 2: {
            RecipeDisplay::Cooking cooking;
            cooking.ingredient = TRY(read_slot_display(reader));
            cooking.fuel = TRY(read_slot_display(reader));
            cooking.result = TRY(read_slot_display(reader));
            cooking.station = TRY(read_slot_display(reader));
            cooking.cooking_time = TRY(packet_read_varint(reader));
            cooking.experience = TRY(packet_read_f32(reader));
            return RecipeDisplay{std::move(cooking)};
        }
        case 3: {
            RecipeDisplay::Stonecutting stonecutting;
            stonecutting.input = TRY(read_slot_display(reader));
            stonecutting.result = TRY(read_slot_display(reader));
            stonecutting.station = TRY(read_slot_display(reader));
            return RecipeDisplay{std::move(stonecutting)};
        }
        case 4: {
            RecipeDisplay::Smithing smithing;
            smithing.template_ = TRY(read_slot_display(reader));
            smithing.base = TRY(read_slot_display(reader));
            smithing.addition = TRY(read_slot_display(reader));
            smithing.result = TRY(read_slot_display(reader));
            smithing.station = TRY(read_slot_display(reader));
            return RecipeDisplay{std::move(smithing)};
        }
        default:
            return invalid_data("onbekend soort recept: " + std::to_string(kind));
    }
}

Result<IdSet> read_id_set(PacketReader& reader) {
    int32_t n = TRY(packet_read_varint(reader));
    if (n == 0) {
        std::string name = TRY(packet_read_string(reader, kTagNameMax));
        if (name.starts_with("minecraft:")) name.erase(0, 10);
        return IdSet{IdSet::Tag{std::move(name)}};
    }
    IdSet::Ids ids;
    if (n < 2) return IdSet{std::move(ids)};
    // The wire count is one more than the number of ids. Ids past the ones kept are
    // still read, so the fields after the set stay where the sender put them.
    size_t announced = static_cast<size_t>(n) - 1;
    size_t kept = std::min(announced, kIdSetMaxIds);
    ids.ids.reserve(reservable(reader, kept));
    for (size_t i = 0; i < kept; ++i) ids.ids.push_back(TRY(packet_read_varint(reader)));
    for (size_t i = kept; i < announced; ++i) TRY(packet_read_varint(reader));
    return IdSet{std::move(ids)};
}

Result<RecipeBookEntry> read_recipe_book_entry(PacketReader& reader) {
    RecipeBookEntry entry;
    entry.display_id = TRY(packet_read_varint(reader));
    entry.display = TRY(read_recipe_display(reader));
    int32_t group = TRY(packet_read_varint(reader));
    // Wraps rather than overflows at the bottom of the range.
    if (group != 0) entry.group = static_cast<int32_t>(static_cast<uint32_t>(group) - 1u);
    entry.category = TRY(packet_read_varint(reader));
    if (TRY(packet_read_u8(reader)) != 0) {
        size_t count = TRY(packet_read_count(reader, kEntryIdSetsMax));
        std::vector<IdSet> sets;
        sets.reserve(reservable(reader, count));
        for (size_t i = 0; i < count; ++i) sets.push_back(TRY(read_id_set(reader)));
        entry.ingredients = std::move(sets);
    }
    return entry;
}

Result<RecipeAdditions> decode_recipe_book_add_packet(PacketReader& reader) {
    size_t count = TRY(packet_read_count(reader, kRecipeBookAddMax));
    RecipeAdditions additions;
    additions.entries.reserve(reservable(reader, count, kMinEntryBytes));
    for (size_t i = 0; i < count; ++i) {
        RecipeBookEntry entry = TRY(read_recipe_book_entry(reader));
        uint8_t flags = TRY(packet_read_u8(reader));
        additions.entries.emplace_back(std::move(entry), flags);
    }
    additions.replace = TRY(packet_read_u8(reader)) != 0;
    return additions;
}
