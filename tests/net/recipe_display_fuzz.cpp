// Decodes the input as a recipe-book-add packet, a place-ghost-recipe display or a
// lone slot display (chosen by the first byte), and checks what callers rely on:
// the reader never runs past the input, a decoded tree keeps within the list, id-set
// and nesting bounds, and a copy of it is a separate tree of the same shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/recipe_display.h"

namespace {

// Number of nodes below and including the display; aborts on a broken bound.
size_t walk(const SlotDisplay& display, int depth);

// depth is the level of the members themselves; the caller has already added one for the list's
// owner. The bound on the list is checked before going into it.
size_t walk_list(const std::vector<SlotDisplay>& list, int depth) {
    if (list.size() > kSlotDisplayListMax) std::abort();
    size_t nodes = 0;
    for (const SlotDisplay& d : list) nodes += walk(d, depth);
    return nodes;
}

// Only the form with ids has a bound to check; a tag passes as it is.
void check(const IdSet& set) {
    if (const auto* ids = std::get_if<IdSet::Ids>(&set.value)) {
        if (ids->ids.size() > kIdSetMaxIds) std::abort();
    }
}

size_t walk(const SlotDisplay& display, int depth) {
    // The outermost display is level 1, so a tree of exactly kSlotDisplayMaxDepth levels is
    // accepted.
    if (depth > kSlotDisplayMaxDepth) std::abort();
    // Counts the composite itself plus its members, so an empty composite still counts as one
    // node.
    if (const auto* c = std::get_if<SlotDisplay::Composite>(&display.value)) return 1 + walk_list(c->members, depth + 1);
    // inner is followed without a null test, here and in the two forms below: a decoded or copied
    // wrapper has to own a display.
    if (const auto* w = std::get_if<SlotDisplay::Wrapped>(&display.value)) return 1 + walk(*w->inner, depth + 1);
    if (const auto* w = std::get_if<SlotDisplay::WrappedSecond>(&display.value)) return 1 + walk(*w->inner, depth + 1);
    if (const auto* w = std::get_if<SlotDisplay::WrappedFirst>(&display.value)) return 1 + walk(*w->inner, depth + 1);
    if (const auto* s = std::get_if<SlotDisplay::IdSet>(&display.value)) check(s->set);
    if (const auto* s = std::get_if<SlotDisplay::ItemStack>(&display.value)) {
        // A stack display must hold a real stack; an empty one here means that the decoder let
        // through something it should have refused.
        if (s->stack->empty) std::abort();
    }
    return 1;
}

// Each display a recipe holds starts again at level 1, and the recipe itself is not counted as a
// node. A change in the starting level has to match the way the decoder counts.
size_t walk(const RecipeDisplay& recipe) {
    return std::visit(
        [](const auto& r) -> size_t {
            using T = std::decay_t<decltype(r)>;
            // The kinds are told apart at compile time. The last branch takes whatever is left,
            // which is smithing, so a new kind would land there and not compile unless it has the
            // same fields.
            if constexpr (std::is_same_v<T, RecipeDisplay::Shapeless>) {
                return walk_list(r.ingredients, 1) + walk(r.result, 1) + walk(r.station, 1);
            } else if constexpr (std::is_same_v<T, RecipeDisplay::Shaped>) {
                // The cast makes a value above 2147483647 look negative, so a negative size from
                // the wire that was stored unclamped is caught.
                if (static_cast<int32_t>(r.width) < 0 || static_cast<int32_t>(r.height) < 0) std::abort();
                return walk_list(r.ingredients, 1) + walk(r.result, 1) + walk(r.station, 1);
            } else if constexpr (std::is_same_v<T, RecipeDisplay::Cooking>) {
                return walk(r.ingredient, 1) + walk(r.fuel, 1) + walk(r.result, 1) + walk(r.station, 1);
            } else if constexpr (std::is_same_v<T, RecipeDisplay::Stonecutting>) {
                return walk(r.input, 1) + walk(r.result, 1) + walk(r.station, 1);
            } else {
                return walk(r.template_, 1) + walk(r.base, 1) + walk(r.addition, 1) + walk(r.result, 1) +
                       walk(r.station, 1);
            }
        },
        recipe.value);
}

}  // namespace

int recipe_display_fuzz_one_input(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte only picks the decoder, so the bound on remaining below is size - 1 and not
    // size.
    PacketReader reader = packet_reader(std::span(data + 1, size - 1));
    switch (data[0] % 3) {
        case 0: {
            Result<RecipeAdditions> additions = decode_recipe_book_add_packet(reader);
            // Comes before the test for success, since a failed decode may not run past the input
            // either.
            if (reader.remaining > size - 1) std::abort();
            if (!additions.ok()) break;
            if (additions->entries.size() > kRecipeBookAddMax) std::abort();
            size_t nodes = 0;
            for (const auto& [entry, flags] : additions->entries) {
                nodes += walk(entry.display);
                if (entry.ingredients) {
                    if (entry.ingredients->size() > kEntryIdSetsMax) std::abort();
                    for (const IdSet& set : *entry.ingredients) check(set);
                }
            }
            // The original stays alive next to the copy. Walking the copy follows its own inner
            // pointers, and both are destroyed at the end of the case, so storage shared by
            // mistake would be released twice.
            RecipeAdditions copy = *additions;
            size_t copied = 0;
            for (const auto& [entry, flags] : copy.entries) copied += walk(entry.display);
            if (copied != nodes || copy.replace != additions->replace) std::abort();
            break;
        }
        case 1: {
            // The container id stands in front of the display in this packet and is no part of it.
            Result<int32_t> container = packet_read_varint(reader);
            if (!container.ok()) break;
            Result<RecipeDisplay> display = read_recipe_display(reader);
            if (reader.remaining > size - 1) std::abort();
            if (!display.ok()) break;
            RecipeDisplay copy = *display;
            if (walk(copy) != walk(*display)) std::abort();
            break;
        }
        default: {
            Result<SlotDisplay> display = read_slot_display(reader);
            if (reader.remaining > size - 1) std::abort();
            // The node count is not used; the walk is done for the bounds it checks.
            if (display.ok()) walk(*display, 1);
            break;
        }
    }
    return 0;
}
