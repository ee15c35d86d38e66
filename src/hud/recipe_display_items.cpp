/*
 * Flattens the tree of a slot display into one list of stacks, depth first, so the order of the
 * tree's members is the order of the list. Wrappers are peeled off before each call of the
 * expanding step, which calls itself only for composites. Everything is appended to one shared
 * vector, and each append first checks its size against the cap.
 */
#include "hud/recipe_display_items.h"

#include <type_traits>
#include <variant>

namespace {

void add_item(std::vector<ItemStack>& out, int32_t item_id) {
    // No item has a negative id; such an id stands for nothing that could be drawn.
    if (item_id < 0 || out.size() >= kRecipeDisplayItemsMax) return;
    out.push_back(item_stack_of(static_cast<uint32_t>(item_id), 1));
}

void add_ids(std::vector<ItemStack>& out, std::span<const int32_t> ids) {
    for (int32_t id : ids) add_item(out, id);
}

// Follows wrappers in a loop, so a long chain of them does not deepen the stack. The result refers
// into the caller's tree and is valid only as long as that tree.
const SlotDisplay& unwrapped(const SlotDisplay& display) {
    const SlotDisplay* at = &display;
    for (;;) {
        if (const auto* w = std::get_if<SlotDisplay::Wrapped>(&at->value)) at = &*w->inner;
        else if (const auto* second = std::get_if<SlotDisplay::WrappedSecond>(&at->value)) at = &*second->inner;
        else if (const auto* first = std::get_if<SlotDisplay::WrappedFirst>(&at->value)) at = &*first->inner;
        else return *at;
    }
}

// Needs a display that is already unwrapped: a wrapper matches no branch below and would add
// nothing.
void expand(std::vector<ItemStack>& out, const SlotDisplay& display, const RecipeDisplayContext& context) {
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, SlotDisplay::Placeholder>) {
                add_ids(out, context.fuels);
            } else if constexpr (std::is_same_v<V, SlotDisplay::Item>) {
                add_item(out, v.item_id);
            } else if constexpr (std::is_same_v<V, SlotDisplay::ItemStack>) {
                if (out.size() < kRecipeDisplayItemsMax) out.push_back(*v.stack);
            } else if constexpr (std::is_same_v<V, SlotDisplay::IdSet>) {
                if (const auto* ids = std::get_if<IdSet::Ids>(&v.set.value)) {
                    add_ids(out, ids->ids);
                } else if (context.item_tags) {
                    // An unknown tag adds nothing, as does a missing tag map.
                    const auto found = context.item_tags->find(std::get<IdSet::Tag>(v.set.value).name);
                    if (found != context.item_tags->end()) add_ids(out, found->second);
                }
            } else if constexpr (std::is_same_v<V, SlotDisplay::Composite>) {
                for (const SlotDisplay& member : v.members) {
                    // Once the list is full, the remaining members and their subtrees are not
                    // walked at all.
                    if (out.size() >= kRecipeDisplayItemsMax) return;
                    expand(out, unwrapped(member), context);
                }
            }
        },
        display.value);
}

}  // namespace

std::vector<ItemStack> recipe_display_items(const SlotDisplay& display, const RecipeDisplayContext& context) {
    std::vector<ItemStack> out;
    expand(out, unwrapped(display), context);
    return out;
}
