/*
 * Turns presses, drags and keys into click records while changing the screen's slots and the
 * carried stack in place. A press goes through container_slot_click, which handles throws outside
 * the panel, double clicks, copies and shift clicks itself and leaves the rest to plain_click. A
 * drag is begun, gathers slots and is finished; container_drag_outcome computes its result without
 * changing anything, so it can be asked for at any time in between. An empty optional or an empty
 * list means there is nothing to send.
 */
#include "hud/container_click.h"

#include <algorithm>

#include "gamedata/gamedata_tables.h"
#include "hud/gui_state.h"

namespace {

// The carried stack is copied into the record, so a caller that guesses a new one must update it
// before calling. An empty changed list means no slot contents were guessed.
ContainerClick click_of(const ContainerScreen& screen, int16_t slot, uint8_t button, ClickMode mode,
                        std::vector<ChangedSlot> changed, const ItemStack& carried) {
    return ContainerClick{screen.container_id, screen.state_id, slot, button, mode, std::move(changed), carried};
}

// An empty function stands for 64 everywhere, and the floor of 1 keeps a zero or negative table
// value from making stacks that can hold nothing.
int32_t max_of(const MaxStackSize& max_stack, const ItemStack& stack) {
    return std::max<int32_t>(1, max_stack ? max_stack(stack.item_id) : 64);
}

// Two passes over the slots gather the carried kind up to a full stack: first from
// stacks that are not full, so full ones stay whole where possible.
ContainerClick collect(ContainerScreen& screen, size_t slot, ItemStack& carried, const MaxStackSize& max_stack) {
    // Carrying 10 of a kind that stacks to 64, with slots of 64, 30 and 40: the first pass skips
    // the 64, takes all 30, then 24 of the 40, leaving 16 there. The second pass touches full
    // stacks and runs only if the total is still short.
    const int64_t most = max_of(max_stack, carried);
    int64_t total = carried.count;
    std::vector<ChangedSlot> changed;
    for (int pass = 0; pass < 2 && total < most; ++pass) {
        for (size_t i = 0; i < screen.slots.size() && total < most; ++i) {
            ItemStack& stack = screen.slots[i];
            if (container_is_result_slot(screen, i) || stack.empty || !stacks_alike(stack, carried)) continue;
            if (pass == 0 && stack.count >= most) continue;
            const int64_t take = std::min<int64_t>(stack.count, most - total);
            stack = stack_with_count(stack, stack.count - take);
            total += take;
            // A slot is listed at most once: a take either empties it or completes the carried
            // stack, which ends both loops.
            changed.push_back({static_cast<int16_t>(i), stack});
        }
    }
    carried = stack_with_count(carried, total);
    return click_of(screen, static_cast<int16_t>(slot), 0, ClickMode::Collect, std::move(changed), carried);
}

// The plain click's guess, by what is carried and what the slot holds.
std::optional<ContainerClick> plain_click(ContainerScreen& screen, size_t slot, uint8_t button, ItemStack& carried,
                                          const MaxStackSize& max_stack) {
    // A reference into the screen's slots, so assigning to it is the guess itself. The caller has
    // already checked that the slot is in range.
    ItemStack& held = screen.slots[slot];
    const bool result = container_is_result_slot(screen, slot);
    const int16_t number = static_cast<int16_t>(slot);
    std::vector<ChangedSlot> changed;
    if (!carried.empty) {
        if (held.empty) {
            if (result) return std::nullopt;
            // A right press puts down one item, a left press as many as the slot may hold: 80
            // carried with a maximum of 64 puts down 64 and keeps 16.
            const int64_t n = button == 1 ? 1 : std::min<int64_t>(carried.count, max_of(max_stack, carried));
            held = stack_with_count(carried, n);
            // The slot must be filled before this line. Once the carried stack has run empty,
            // stack_with_count would give an empty copy of it.
            carried = stack_with_count(carried, carried.count - n);
            changed.push_back({number, held});
        } else if (stacks_alike(held, carried)) {
            // With 62 carried, 4 in the result slot and a maximum of 64, the sum of 66 does not
            // fit and the press does nothing.
            if (result) {
                // Taking from a result slot onto the same kind only works while it fits.
                if (max_of(max_stack, held) < static_cast<int64_t>(held.count) + carried.count) return std::nullopt;
                return click_of(screen, number, button, ClickMode::Click, {}, ItemStack{});
            }
            // Room is negative when the slot already holds more than the maximum, and then nothing
            // is added. With 60 held, 10 carried and a maximum of 64, a left press gives 64 and 6,
            // a right press 61 and 9.
            const int64_t room = static_cast<int64_t>(max_of(max_stack, held)) - held.count;
            int64_t add = button == 1 ? (room > 0 ? 1 : 0) : std::max<int64_t>(room, 0);
            add = std::min<int64_t>(add, carried.count);
            held = stack_with_count(held, held.count + add);
            carried = stack_with_count(carried, carried.count - add);
            changed.push_back({number, held});
        } else {
            if (result) return std::nullopt;
            // Different kinds change places whole, whichever button was pressed.
            std::swap(held, carried);
            changed.push_back({number, held});
        }
        return click_of(screen, number, button, ClickMode::Click, std::move(changed), carried);
    }
    // A press with nothing on either side still gives a record, one without changes.
    if (held.empty) return click_of(screen, number, button, ClickMode::Click, {}, ItemStack{});
    // The button makes no difference here: a right press also picks up the whole result, where an
    // ordinary slot would give half.
    if (result) {
        // The result stays shown until the server says what the craft left.
        carried = held;
        return click_of(screen, number, button, ClickMode::Click, {}, ItemStack{});
    }
    // A right press takes the larger half: 5 gives 3 and leaves 2, and a single item is taken
    // whole. The sum is done in 64 bits so that adding 1 cannot overflow.
    const int64_t n = button == 1 ? (static_cast<int64_t>(held.count) + 1) / 2 : held.count;
    // Copied before the slot shrinks, since taking everything leaves the slot empty with no kind
    // left to copy.
    carried = stack_with_count(held, n);
    held = stack_with_count(held, held.count - n);
    changed.push_back({number, held});
    return click_of(screen, number, button, ClickMode::Click, std::move(changed), carried);
}

}  // namespace

MaxStackSize container_max_stack_of(const ItemTable& items) {
    // The table is captured by reference, so it must outlive the returned function. Item ids are
    // used directly as indexes into its entries.
    return [&items](uint32_t item_id) -> int32_t {
        if (item_id >= items.entries.size()) return 64;
        return item_max_stack_size(gamedata_tables(), items.entries[item_id].name);
    };
}

bool stacks_alike(const ItemStack& a, const ItemStack& b) {
    // Two empty stacks are not alike either, so callers test for an empty slot separately.
    if (a.empty || b.empty) return false;
    return a.item_id == b.item_id && a.damage == b.damage && a.max_damage == b.max_damage &&
           a.display_name == b.display_name && a.lore == b.lore && a.glint == b.glint &&
           a.unbreakable == b.unbreakable;
}

ItemStack stack_with_count(const ItemStack& stack, int64_t count) {
    // Taking the last item thus clears the whole stack instead of leaving a kind with a count of
    // 0. The 64-bit count lets callers pass sums and differences that have not wrapped.
    if (count < 1 || stack.empty) return ItemStack{};
    ItemStack copy = stack;
    copy.count = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
    return copy;
}

bool container_is_double_click(const ContainerScreen& screen, size_t slot, uint8_t button, uint64_t now) {
    if (button != 0 || !screen.last_click) return false;
    const LastClick& last = *screen.last_click;
    if (last.button != 0 || last.slot != slot) return false;
    // A clock that went backwards counts as no time passed.
    const uint64_t elapsed = now >= last.time ? now - last.time : 0;
    // Compared in whole milliseconds: 249,999,999 ns counts as 249 and passes, 250,000,000 ns does
    // not.
    return elapsed / 1'000'000 < kDoubleClickNanos / 1'000'000;
}

std::optional<ContainerClick> container_slot_click(ContainerScreen& screen, bool found, size_t slot, bool outside,
                                                   uint8_t button, bool shift, bool creative, ItemStack& carried,
                                                   const MaxStackSize& max_stack, uint64_t now) {
    if (!found) {
        if (!outside || carried.empty) return std::nullopt;
        // A right press outside throws one item, so 5 carried become 4, and a left press throws
        // them all.
        carried = button == 1 ? stack_with_count(carried, static_cast<int64_t>(carried.count) - 1) : ItemStack{};
        return click_of(screen, kClickOutside, button == 0 ? 0 : 1, ClickMode::Click, {}, carried);
    }
    // Refused before last_click is written, so such a press does not disturb a double click in
    // progress.
    if (slot >= screen.slots.size() || button > 2) return std::nullopt;
    const int16_t number = static_cast<int16_t>(slot);
    if (button == 0) {
        // Asked before the next line overwrites last_click, otherwise the press would be compared
        // with itself. The press is then stored even when it was a double click, so a quick third
        // one counts as double again.
        const bool twice = container_is_double_click(screen, slot, 0, now);
        screen.last_click = LastClick{now, slot, 0};
        // The first press has normally picked the stack up, so the second finds it carried. With
        // nothing carried, the second press is handled like a single one.
        if (twice && !carried.empty) {
            if (shift) return click_of(screen, number, 0, ClickMode::ShiftClick, {}, carried);
            return collect(screen, slot, carried, max_stack);
        }
    } else {
        // Storing a right or middle press also breaks a pending double click, because
        // container_is_double_click wants the last button to be 0.
        screen.last_click = LastClick{now, slot, button};
        if (button == 2) {
            const ItemStack& held = screen.slots[slot];
            // Only a creative player with nothing carried gets a full stack, and the slot keeps
            // its own. The record is made in either case.
            if (creative && carried.empty && !held.empty) carried = stack_with_count(held, max_of(max_stack, held));
            return click_of(screen, number, 2, ClickMode::Copy, {}, carried);
        }
    }
    // Where a shift click moves the items is not guessed: slots and carried stack stay as they are
    // until the server answers.
    if (shift) return click_of(screen, number, button, ClickMode::ShiftClick, {}, carried);
    return plain_click(screen, slot, button, carried, max_stack);
}

void container_begin_drag(ContainerScreen& screen, uint8_t button, size_t slot) {
    // Replaces any drag still running. The first slot goes in without the checks that
    // container_drag_add_slot makes, so the later steps check it again.
    screen.drag = ContainerDrag{{slot}, button};
}

void container_drag_add_slot(ContainerScreen& screen, size_t slot, const ItemStack& carried) {
    if (carried.empty || !screen.drag || slot >= screen.slots.size() || container_is_result_slot(screen, slot)) return;
    const ItemStack& held = screen.slots[slot];
    if (!held.empty && !stacks_alike(held, carried)) return;
    ContainerDrag& drag = *screen.drag;
    if (std::find(drag.slots.begin(), drag.slots.end(), slot) != drag.slots.end()) return;
    // One slot per carried item, the first slot included, so an even split leaves at least one for
    // each: 3 carried allow 3 slots. The middle button allows 99 more. Raising the count to 1
    // keeps the cast from turning a negative number into a huge one.
    const size_t limit = static_cast<size_t>(std::max(carried.count, 1)) + (drag.button == 2 ? 99 : 0);
    if (drag.slots.size() >= limit) return;
    drag.slots.push_back(slot);
}

std::optional<DragOutcome> container_drag_outcome(const ContainerScreen& screen, const ItemStack& carried,
                                                  const MaxStackSize& max_stack) {
    // A drag over one slot has no outcome, because finishing it is an ordinary press.
    if (!screen.drag || carried.empty || screen.drag->slots.size() < 2) return std::nullopt;
    const ContainerDrag& drag = *screen.drag;
    const int64_t most = max_of(max_stack, carried);
    const int64_t n = static_cast<int64_t>(drag.slots.size());
    // The left button splits evenly, so 10 over 3 slots gives 3 each and keeps 1; the right button
    // gives one each, the middle button a full stack. The division counts slots skipped below too,
    // and their share stays carried.
    const int64_t add = drag.button == 1 ? 1 : drag.button == 0 ? carried.count / n : most;
    DragOutcome outcome;
    int64_t placed = 0;
    for (size_t slot : drag.slots) {
        if (slot >= screen.slots.size()) continue;
        const ItemStack& held = screen.slots[slot];
        // A slot the server filled with another kind since it joined the drag keeps it.
        if (!held.empty && !stacks_alike(held, carried)) continue;
        const int64_t present = held.empty ? 0 : held.count;
        // A share of 10 on a slot of 60 with a maximum of 64 makes 64, so only 4 count as placed
        // and the other 6 stay carried.
        const int64_t now_holds = std::min(add + present, most);
        outcome.slots.push_back({static_cast<int16_t>(slot), stack_with_count(carried, now_holds)});
        placed += std::max<int64_t>(now_holds - present, 0);
    }
    outcome.carried = drag.button == 2 ? carried : stack_with_count(carried, carried.count - placed);
    return outcome;
}

std::vector<ContainerClick> container_finish_drag(ContainerScreen& screen, ItemStack& carried, bool creative,
                                                  const MaxStackSize& max_stack, uint64_t now) {
    // Taken off the screen first, so each return below leaves no drag running.
    std::optional<ContainerDrag> drag = std::exchange(screen.drag, std::nullopt);
    if (!drag || carried.empty) return {};
    // A press released on its own slot ends here. Going through container_slot_click also stores
    // it as the last click, which double clicks depend on.
    if (drag->slots.size() == 1) {
        std::optional<ContainerClick> click = container_slot_click(screen, true, drag->slots[0], false, drag->button,
                                                                   false, creative, carried, max_stack, now);
        if (!click) return {};
        return {std::move(*click)};
    }
    if (drag->button > 2 || (drag->button == 2 && !creative)) return {};
    // Put back for a moment, since container_drag_outcome reads the drag from the screen.
    screen.drag = drag;
    std::optional<DragOutcome> outcome = container_drag_outcome(screen, carried, max_stack);
    screen.drag.reset();
    if (!outcome) return {};
    // The button number carries both the mouse button and the stage: left uses 0, 1 and 2 for
    // start, slot and end, right 4, 5 and 6, middle 8, 9 and 10.
    const uint8_t base = static_cast<uint8_t>(4 * drag->button);
    std::vector<ContainerClick> clicks;
    // The start and slot records hold the stack as it was before the drag, so they are built
    // before it is replaced below; the end record holds what remains.
    clicks.push_back(click_of(screen, kClickOutside, base, ClickMode::Drag, {}, carried));
    for (size_t slot : drag->slots)
        clicks.push_back(click_of(screen, static_cast<int16_t>(slot), base + 1, ClickMode::Drag, {}, carried));
    // Must come before the outcome's slots are moved into the end record. The numbers are in range
    // because the outcome leaves out slots beyond the screen.
    for (const ChangedSlot& changed : outcome->slots) screen.slots[static_cast<size_t>(changed.slot)] = changed.item;
    carried = outcome->carried;
    clicks.push_back(click_of(screen, kClickOutside, base + 2, ClickMode::Drag, std::move(outcome->slots), carried));
    return clicks;
}

std::optional<ContainerClick> container_hotbar_swap(ContainerScreen& screen, size_t slot, uint8_t button,
                                                    const ItemStack& carried) {
    if (!carried.empty || slot >= screen.slots.size()) return std::nullopt;
    const int16_t number = static_cast<int16_t>(slot);
    size_t target = 0;
    if (button == kOffhandSwapButton) {
        // Only the inventory shows the off hand; elsewhere the server alone knows it.
        if (screen.menu_type != kMenuPlayerInventory)
            return click_of(screen, number, button, ClickMode::Swap, {}, ItemStack{});
        target = kOffhandSlot;
    } else if (button <= 8) {
        // The 27 main slots come before the nine of the hotbar: with first_player_slot at 54,
        // button 0 means slot 81 and button 8 slot 89.
        target = screen.first_player_slot + 27 + button;
    } else {
        return std::nullopt;
    }
    if (target >= screen.slots.size()) return std::nullopt;
    if (target == slot || container_is_result_slot(screen, slot))
        return click_of(screen, number, button, ClickMode::Swap, {}, ItemStack{});
    // Swapped before the list is built, so both entries show the contents afterwards. Either side
    // may be empty, which makes the swap a plain move.
    std::swap(screen.slots[slot], screen.slots[target]);
    std::vector<ChangedSlot> changed = {{number, screen.slots[slot]},
                                        {static_cast<int16_t>(target), screen.slots[target]}};
    return click_of(screen, number, button, ClickMode::Swap, std::move(changed), ItemStack{});
}

std::optional<ContainerClick> container_drop_hovered(ContainerScreen& screen, size_t slot, bool ctrl,
                                                     const ItemStack& carried) {
    if (!carried.empty || slot >= screen.slots.size() || screen.slots[slot].empty) return std::nullopt;
    const int16_t number = static_cast<int16_t>(slot);
    const uint8_t button = ctrl ? 1 : 0;
    // Nothing is guessed for a result slot; it stays as shown until the server answers.
    if (container_is_result_slot(screen, slot))
        return click_of(screen, number, button, ClickMode::Drop, {}, ItemStack{});
    ItemStack& held = screen.slots[slot];
    held = ctrl ? ItemStack{} : stack_with_count(held, static_cast<int64_t>(held.count) - 1);
    return click_of(screen, number, button, ClickMode::Drop, {{number, held}}, ItemStack{});
}
