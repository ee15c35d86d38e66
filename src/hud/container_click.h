// What the player's presses, drags and keys do on an open container screen: each
// becomes the container-click records the server expects, and the slots and the
// carried stack change at once as the server is expected to change them, so the screen
// answers before the server does. The server's next content or slot message overrides
// whatever was guessed here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "gamedata/item_table.h"
#include "hud/container_screen.h"
#include "net/item_types.h"
#include "net/play_send.h"

// The protocol's click kinds.
enum class ClickMode : int32_t { Click = 0, ShiftClick = 1, Swap = 2, Copy = 3, Drop = 4, Drag = 5, Collect = 6 };

inline constexpr int16_t kClickOutside = -999;
inline constexpr uint8_t kOffhandSwapButton = 40;
// A second left press on the same slot sooner than this collects.
inline constexpr uint64_t kDoubleClickNanos = 250'000'000;

struct ContainerClick {
    int32_t container_id = 0;
    int32_t state_id = 0;
    int16_t slot = 0;
    uint8_t button = 0;
    ClickMode mode = ClickMode::Click;
    std::vector<ChangedSlot> changed_slots;  // new contents, empty stacks included, in the order changed
    ItemStack carried;                       // the carried stack after the click

    friend bool operator==(const ContainerClick&, const ContainerClick&) = default;
};

// The most of an item one slot holds, at least 1.
using MaxStackSize = std::function<int32_t(uint32_t item_id)>;
// The built-in item table's maximum for the item's name; 64 for an id the list lacks.
MaxStackSize container_max_stack_of(const ItemTable& items);

// Two non-empty stacks that stack together; count, book contents, colour and the raw
// patch do not matter.
bool stacks_alike(const ItemStack& a, const ItemStack& b);
// Empty below 1, else a copy with that count.
ItemStack stack_with_count(const ItemStack& stack, int64_t count);

// A press on the screen (button 0 left, 1 right, 2 middle). found/slot come from the
// hit test, outside from the off-panel test; now is the press's monotonic instant.
std::optional<ContainerClick> container_slot_click(ContainerScreen& screen, bool found, size_t slot, bool outside,
                                                   uint8_t button, bool shift, bool creative, ItemStack& carried,
                                                   const MaxStackSize& max_stack, uint64_t now);
// A left press on the slot that was last left-pressed, less than 250 ms ago.
bool container_is_double_click(const ContainerScreen& screen, size_t slot, uint8_t button, uint64_t now);

void container_begin_drag(ContainerScreen& screen, uint8_t button, size_t slot);
void container_drag_add_slot(ContainerScreen& screen, size_t slot, const ItemStack& carried);

// What the running drag would leave: each drag slot's new stack (in drag order) and the
// carried stack afterwards. Drawing shows exactly what finishing the drag will do.
struct DragOutcome {
    std::vector<ChangedSlot> slots;
    ItemStack carried;
};
std::optional<DragOutcome> container_drag_outcome(const ContainerScreen& screen, const ItemStack& carried,
                                                  const MaxStackSize& max_stack);
// Ends the drag: one slot is a plain click, more become the start, per-slot and end
// records of a drag.
std::vector<ContainerClick> container_finish_drag(ContainerScreen& screen, ItemStack& carried, bool creative,
                                                  const MaxStackSize& max_stack, uint64_t now);

// Number keys 1-9 (button 0..8) and F (button 40) over a slot.
std::optional<ContainerClick> container_hotbar_swap(ContainerScreen& screen, size_t slot, uint8_t button,
                                                    const ItemStack& carried);
// Q over a slot; Ctrl throws the whole stack.
std::optional<ContainerClick> container_drop_hovered(ContainerScreen& screen, size_t slot, bool ctrl,
                                                     const ItemStack& carried);
