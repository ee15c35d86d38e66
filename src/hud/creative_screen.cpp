/*
 * Holds the rules of the creative inventory: which items show, what lies under the pointer and
 * what a click does. The selected tab and the search text produce visible, a list of indices into
 * that tab's items, and scroll_row picks the part the grid shows. Whoever changes the tab or the
 * text must run creative_set_search afterwards, because the grid and the scrolling read visible.
 * Clicks edit the caller's inventory and carried stack in place and return the slot changes the
 * server has to hear about.
 */
#include "hud/creative_screen.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/lower_case.h"
#include "base/utf8.h"
#include "foundation/formatting_codes.h"

namespace {

constexpr float kScrollerLeft = 175, kScrollerRight = 189, kScrollerTop = 18, kScrollerBottom = 130;
// The track is the 112-unit bar less the 15-unit scroller, 97, and starts half a scroller in, so
// the pointer holds the scroller by its middle.
constexpr float kScrollTrackStart = 7.5f, kScrollTrackLength = 97;
// Slots of the player-inventory window: main 9-35, hotbar 36-44. Both ends are exclusive.
constexpr size_t kMainFirst = 9, kMainEnd = 36, kHotbarEnd = 45;
constexpr uint32_t kArmourFirst = 5, kOffhand = 45;

// Null when there are no tabs or the index is out of range, so callers test the pointer rather
// than the index.
const CreativeTab* selected_tab_of(const CreativeScreen& screen) {
    return screen.selected_tab < screen.tabs.size() ? &screen.tabs[screen.selected_tab] : nullptr;
}

bool on_inventory_tab(const CreativeScreen& screen) {
    const CreativeTab* tab = selected_tab_of(screen);
    return tab && tab->kind == CreativeTabKind::Inventory;
}

// Covers Unicode spaces beyond ASCII, such as the no-break space (A0) and the ideographic space
// (3000), so these separate search words too.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

namespace {

// The same 18 x 18 half-open box as in container_slot_at: one unit around a 16-unit slot, with the
// right and bottom edges left out.
bool slot_box_holds(SlotPosition at, float x, float y) {
    const float left = static_cast<float>(at.x), top = static_cast<float>(at.y);
    return x >= left - 1 && x < left + 17 && y >= top - 1 && y < top + 17;
}

ItemStack one_fewer(const ItemStack& stack) { return stack_with_count(stack, static_cast<int64_t>(stack.count) - 1); }

// The grid is an endless source: a click changes only the carried stack, not the tab's items. That
// is why no slot change comes out of it.
void grid_click(const ItemStack* shown, uint8_t button, bool shift, ItemStack& carried, const MaxStackSize& max_stack) {
    // Over a cell without an item the grid swallows the carried stack: one item for the right
    // button, the whole stack for the others.
    if (!shown) {
        carried = button == 1 ? one_fewer(carried) : ItemStack{};
        return;
    }
    // At least 1, so a limit of zero or less cannot produce an empty pick.
    const int32_t most = std::max(max_stack(shown->item_id), 1);
    // The middle button takes a full stack, but only with an empty pointer; a stack already
    // carried stays as it is.
    if (button == 2) {
        if (carried.empty) carried = stack_with_count(*shown, most);
    } else if (carried.empty) {
        carried = stack_with_count(*shown, shift ? most : shown->count);
    } else if (button == 1) {
        carried = one_fewer(carried);
    } else if (stacks_alike(carried, *shown)) {
        // Another click on the same item adds one up to the limit: with a limit of 64, 63 becomes
        // 64 and then stays there. With shift it jumps straight to the limit.
        carried = stack_with_count(carried, shift ? most : std::min<int64_t>(static_cast<int64_t>(carried.count) + 1, most));
    } else {
        // A left click on a different item throws the carried stack away and does not pick up the
        // new one; that takes a second click.
        carried = ItemStack{};
    }
}

// A press on a player slot as the player's own inventory screen takes it; every slot
// the click changed comes back, in slot order.
std::vector<CreativeSlotChange> inventory_click(uint32_t slot, uint8_t button, bool shift,
                                                std::span<ItemStack> inventory, ItemStack& carried,
                                                const MaxStackSize& max_stack) {
    // A scratch copy of the inventory screen lets container_slot_click apply its usual rules, so
    // the creative tab needs none of its own. Only the slots it reports are copied back.
    std::optional<ContainerScreen> screen = container_screen_layout(0, kMenuPlayerInventory, "");
    if (!screen) return {};
    screen->slots.assign(inventory.begin(), inventory.end());
    // This additional stack lies past the inventory and exists only on the scratch screen; the
    // size test below drops a change reported for it.
    screen->slots.emplace_back();
    const std::optional<ContainerClick> click =
        container_slot_click(*screen, true, slot, false, button, shift, true, carried, max_stack, 0);
    if (!click) return {};
    std::vector<uint16_t> changed;
    for (const ChangedSlot& c : click->changed_slots)
        if (c.slot >= 0 && static_cast<size_t>(c.slot) < inventory.size()) changed.push_back(static_cast<uint16_t>(c.slot));
    // Sorting comes before unique, which removes only neighbouring duplicates. A slot reported
    // twice is then sent once, with its final stack.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    std::vector<CreativeSlotChange> changes;
    for (uint16_t n : changed) {
        inventory[n] = screen->slots[n];
        changes.push_back({false, n, inventory[n]});
    }
    return changes;
}

}  // namespace

CreativeScreen creative_screen_new(std::string_view table, const ItemTable& items) {
    CreativeTabList list = creative_tabs_from_table(table, items);
    CreativeScreen screen;
    screen.tabs = std::move(list.tabs);
    screen.selected_tab = list.selected;
    // No title lookup is needed here: the search text is still empty, and creative_search_matches
    // accepts an empty search before it looks at title_of.
    creative_set_search(screen, nullptr);
    return screen;
}

std::vector<std::string> creative_search_terms(std::string_view text) {
    std::vector<std::string> terms;
    std::string term;
    // Lowered here, as the titles are in creative_search_matches, which makes the search ignore
    // case. "Red  Wool" gives "red" and "wool"; the double space adds no empty term.
    const std::string lower = lower_case_text(text);
    for (size_t i = 0; i < lower.size();) {
        const Utf8Char c = utf8_decode(lower, i);
        // A decoded length of 0 still moves on by one byte; without this the loop would stand
        // still on it.
        const size_t length = c.length > 0 ? c.length : 1;
        if (is_white_space(c.code_point)) {
            if (!term.empty()) terms.push_back(std::exchange(term, {}));
        } else {
            term.append(lower, i, length);
        }
        i += length;
    }
    if (!term.empty()) terms.push_back(std::move(term));
    return terms;
}

bool creative_search_matches(const std::vector<std::string>& terms, const CreativeTitleOf& title_of,
                             const CreativeTab& tab, size_t k) {
    // Has to come first: with no terms everything matches, even without title_of. With terms and
    // no title_of, nothing matches.
    if (terms.empty()) return true;
    if (k >= tab.items.size() || !title_of) return false;
    const std::string title = lower_case_text(strip_formatting_codes(title_of(tab.items[k])));
    // Terms must all occur but may do so in any order and inside words: "wool" and "re" both match
    // "Red Wool".
    return std::all_of(terms.begin(), terms.end(),
                       [&](const std::string& term) { return title.find(term) != std::string::npos; });
}

void creative_set_search(CreativeScreen& screen, const CreativeTitleOf& title_of) {
    screen.visible.clear();
    if (const CreativeTab* tab = selected_tab_of(screen)) {
        const std::vector<std::string> terms = creative_search_terms(screen.search_text);
        for (size_t k = 0; k < tab->items.size(); ++k)
            if (creative_search_matches(terms, title_of, *tab, k)) screen.visible.push_back(static_cast<uint32_t>(k));
    }
    // A narrower search can leave the old row past the end. Clamping keeps the row where it still
    // fits and gives 0 for an empty list.
    screen.scroll_row = std::clamp(screen.scroll_row, 0, creative_max_scroll_row(screen));
}

void creative_select_tab(CreativeScreen& screen, size_t tab, const CreativeTitleOf& title_of) {
    if (tab >= screen.tabs.size()) return;
    // Tab, row and text are all set before creative_set_search reads them. Filtering first would
    // apply the previous tab's search to the new items.
    screen.selected_tab = tab;
    screen.scroll_row = 0;
    screen.search_text.clear();
    creative_set_search(screen, title_of);
}

int32_t creative_row_count(const CreativeScreen& screen) {
    // Rounds up so that a part-filled row counts: at nine columns 19 items give (19 + 8) / 9 = 3
    // rows, and no items give 0.
    return static_cast<int32_t>((screen.visible.size() + kCreativeGridColumns - 1) / kCreativeGridColumns);
}

int32_t creative_max_scroll_row(const CreativeScreen& screen) {
    const int32_t rows = creative_row_count(screen);
    // Five rows are in view, so 5 rows or fewer cannot scroll and 6 rows allow one step.
    return rows > 5 ? rows - 5 : 0;
}

bool creative_scrollbar_hit(const CreativeScreen& screen, float x, float y) {
    const CreativeTab* tab = selected_tab_of(screen);
    return tab && tab->can_scroll && x >= kScrollerLeft && x < kScrollerRight && y >= kScrollerTop &&
           y < kScrollerBottom;
}

void creative_scroll_drag(CreativeScreen& screen, float y) {
    // Gives the pointer's share of the track. At y = 74, t = (74 - 25.5) / 97 = 0.5; with 10 rows
    // the last row is 5, and 2.5 rounds up to row 3.
    float t = (y - kScrollerTop - kScrollTrackStart) / kScrollTrackLength;
    // NaN would pass through clamp unchanged and make the cast to an integer undefined, so it
    // counts as the top.
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    screen.scroll_row = static_cast<int32_t>(std::floor(static_cast<float>(creative_max_scroll_row(screen)) * t + 0.5f));
}

void creative_scroll_wheel(CreativeScreen& screen, int32_t rows) {
    // Added in 64 bits so that a huge wheel step is clamped instead of overflowing.
    const int64_t row = static_cast<int64_t>(screen.scroll_row) + rows;
    screen.scroll_row = static_cast<int32_t>(std::clamp<int64_t>(row, 0, creative_max_scroll_row(screen)));
}

// Gives the slot's top-left corner in panel units; drawing and creative_slot_at both use it, so a
// slot moved here moves for both. Grid cell 10 is column 1, row 1, at (27, 36). The hotbar shares
// y = 112 on every tab.
SlotPosition creative_slot_position(CreativeSlot slot) {
    const int32_t n = static_cast<int32_t>(slot.index);
    switch (slot.kind) {
        case CreativeSlotKind::Grid: return {9 + 18 * (n % 9), 18 + 18 * (n / 9)};
        case CreativeSlotKind::Destroy: return {173, 112};
        case CreativeSlotKind::Player:
            if (n >= 36 && n < 45) return {9 + 18 * (n - 36), 112};
            if (n >= 9 && n < 36) return {9 + 18 * ((n - 9) % 9), 54 + 18 * ((n - 9) / 9)};
            switch (n) {
                case 5: return {54, 6};
                case 6: return {54, 33};
                case 7: return {108, 6};
                case 8: return {108, 33};
                case 45: return {35, 20};
                default: return {};
            }
        default: return {};
    }
}

CreativeSlot creative_slot_at(const CreativeScreen& screen, float x, float y) {
    const auto player_hit = [&](uint32_t first, uint32_t end) -> std::optional<CreativeSlot> {
        for (uint32_t n = first; n < end; ++n) {
            const CreativeSlot slot{CreativeSlotKind::Player, n};
            if (slot_box_holds(creative_slot_position(slot), x, y)) return slot;
        }
        return std::nullopt;
    };
    if (on_inventory_tab(screen)) {
        // The destroy slot exists on the inventory tab alone, so the other tabs do not test for
        // it.
        const CreativeSlot destroy{CreativeSlotKind::Destroy, 0};
        if (slot_box_holds(creative_slot_position(destroy), x, y)) return destroy;
        if (std::optional<CreativeSlot> slot = player_hit(kArmourFirst, kHotbarEnd)) return *slot;
        if (std::optional<CreativeSlot> slot = player_hit(kOffhand, kOffhand + 1)) return *slot;
        return {};
    }
    // A cell is reported even when no item is listed in it. grid_click relies on this to tell an
    // empty cell from a point off the grid.
    for (uint32_t cell = 0; cell < kCreativeGridCells; ++cell) {
        const CreativeSlot slot{CreativeSlotKind::Grid, cell};
        if (slot_box_holds(creative_slot_position(slot), x, y)) return slot;
    }
    return player_hit(36, kHotbarEnd).value_or(CreativeSlot{});
}

const ItemStack* creative_grid_stack(const CreativeScreen& screen, uint32_t cell) {
    const CreativeTab* tab = selected_tab_of(screen);
    if (!tab || screen.scroll_row < 0) return nullptr;
    // Goes from cell to place in the filtered list, then through visible to the tab's item: cell 4
    // at row 2 is 4 + 9 * 2 = 22. The test below checks both steps, so a short last page or an
    // outdated index gives null.
    const size_t index = cell + kCreativeGridColumns * static_cast<size_t>(screen.scroll_row);
    if (index >= screen.visible.size() || screen.visible[index] >= tab->items.size()) return nullptr;
    return &tab->items[screen.visible[index]];
}

std::vector<CreativeSlotChange> creative_quick_move(std::span<ItemStack> inventory, size_t slot,
                                                    const MaxStackSize& max_stack) {
    if (slot >= inventory.size() || inventory[slot].empty || inventory.size() < kHotbarEnd) return {};
    const bool from_main = slot >= kMainFirst && slot < kMainEnd;
    // Main slots go to the hotbar; everything else, armour and off hand included, goes to the main
    // rows.
    const size_t first = from_main ? kMainEnd : kMainFirst, end = from_main ? kHotbarEnd : kMainEnd;
    ItemStack moving = inventory[slot];
    const int64_t most = std::max(max_stack(moving.item_id), 1);
    std::vector<bool> changed(inventory.size(), false);
    // The first pass tops up matching stacks and the second fills empty slots with the rest.
    // Moving 40 with a limit of 64 onto a stack of 50 puts 14 there and 26 in the first empty
    // slot.
    for (size_t n = first; n < end && !moving.empty; ++n) {
        ItemStack& there = inventory[n];
        if (!stacks_alike(there, moving) || there.count >= most) continue;
        const int64_t take = std::min<int64_t>(most - there.count, moving.count);
        there = stack_with_count(there, there.count + take);
        moving = stack_with_count(moving, moving.count - take);
        changed[n] = true;
    }
    for (size_t n = first; n < end && !moving.empty; ++n) {
        if (!inventory[n].empty) continue;
        const int64_t take = std::min<int64_t>(most, moving.count);
        inventory[n] = stack_with_count(moving, take);
        moving = stack_with_count(moving, moving.count - take);
        changed[n] = true;
    }
    // The source slot is written only if something moved; with a full target nothing is changed
    // and nothing is sent.
    if (moving.empty || moving.count != inventory[slot].count) {
        inventory[slot] = moving;
        changed[slot] = true;
    }
    std::vector<CreativeSlotChange> changes;
    for (size_t n = 0; n < inventory.size(); ++n)
        if (changed[n]) changes.push_back({false, static_cast<uint16_t>(n), inventory[n]});
    return changes;
}

// Applies one press to the inventory and the carried stack, and returns the changes to send. Grid
// clicks return none, since they touch only the carried stack.
std::vector<CreativeSlotChange> creative_screen_click(CreativeScreen& screen, CreativeSlot target, bool outside,
                                                      uint8_t button, bool shift, std::span<ItemStack> inventory,
                                                      ItemStack& carried, const MaxStackSize& max_stack) {
    std::vector<CreativeSlotChange> changes;
    switch (target.kind) {
        case CreativeSlotKind::Grid:
            grid_click(creative_grid_stack(screen, target.index), button, shift, carried, max_stack);
            return changes;
        case CreativeSlotKind::Player:
            if (target.index >= inventory.size()) return changes;
            // Away from the inventory tab a shift click on the hotbar deletes the stack; on that
            // tab it moves the stack instead.
            if (shift && !on_inventory_tab(screen)) {
                if (!inventory[target.index].empty) {
                    inventory[target.index] = ItemStack{};
                    changes.push_back({false, static_cast<uint16_t>(target.index), ItemStack{}});
                }
                return changes;
            }
            // The server hears of a creative inventory only slot by slot, so the quick
            // move is done here and sent as the slots it changed.
            if (shift) return creative_quick_move(inventory, target.index, max_stack);
            return inventory_click(target.index, button, false, inventory, carried, max_stack);
        case CreativeSlotKind::Destroy:
            // With shift the whole inventory is emptied, crafting slots and armour included, and
            // only the slots that held something are reported. The carried stack goes with or
            // without shift.
            if (shift) {
                for (size_t n = 0; n < inventory.size(); ++n) {
                    if (inventory[n].empty) continue;
                    inventory[n] = ItemStack{};
                    changes.push_back({false, static_cast<uint16_t>(n), ItemStack{}});
                }
            }
            carried = ItemStack{};
            return changes;
        case CreativeSlotKind::Nothing:
            // A press on bare panel does nothing; the carried stack is thrown out only by a press
            // off the panel.
            if (!outside || carried.empty) return changes;
            if (button == 1) {
                // Recorded before the count drops, as the thrown item is copied from the carried
                // stack. The right button throws one, the others the whole stack.
                changes.push_back({true, 0, stack_with_count(carried, 1)});
                carried = one_fewer(carried);
            } else {
                changes.push_back({true, 0, std::exchange(carried, ItemStack{})});
            }
            return changes;
    }
    return changes;
}

// Puts a full stack of the hovered grid item in a hotbar slot and replaces what was there: key 2
// means window slot 36 + 2 = 38. The carried stack is not involved.
std::vector<CreativeSlotChange> creative_pick_item(const CreativeScreen& screen, CreativeSlot target, uint8_t hotbar,
                                                   std::span<ItemStack> inventory, const MaxStackSize& max_stack) {
    if (target.kind != CreativeSlotKind::Grid || hotbar > 8) return {};
    const ItemStack* shown = creative_grid_stack(screen, target.index);
    const size_t slot = 36 + static_cast<size_t>(hotbar);
    if (!shown || slot >= inventory.size()) return {};
    inventory[slot] = stack_with_count(*shown, std::max(max_stack(shown->item_id), 1));
    return {{false, static_cast<uint16_t>(slot), inventory[slot]}};
}
