// The creative inventory: a grid of nine columns and five visible rows over the
// selected tab's stacks, filtered by the search text, with a scroller; on the
// inventory tab the player's own slots and a slot that destroys. Taking from the grid
// is local; every change to the inventory comes back as a change for the server's
// creative set-slot packet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/item_table.h"
#include "hud/container_click.h"
#include "hud/container_screen.h"
#include "hud/creative_tabs.h"
#include "net/item_types.h"

inline constexpr size_t kCreativeGridColumns = 9, kCreativeGridCells = 45;
inline constexpr size_t kCreativeSearchMaxChars = 50;

struct CreativeScreen {
    std::vector<CreativeTab> tabs;
    std::string search_text;
    std::vector<uint32_t> visible;  // indices into the selected tab's items, in item order
    size_t selected_tab = 0;
    int32_t scroll_row = 0;  // the first grid row shown
    bool dragging_scroller = false;
};

enum class CreativeSlotKind : uint8_t { Nothing, Grid, Player, Destroy };

// What lies under a panel point: a grid cell 0..44 (without the scroll), a player slot
// in the inventory window's numbering (5..8 armour, 9..35 main, 36..44 hotbar, 45 off
// hand), the destroy slot or nothing.
struct CreativeSlot {
    CreativeSlotKind kind = CreativeSlotKind::Nothing;
    uint32_t index = 0;
    friend bool operator==(const CreativeSlot&, const CreativeSlot&) = default;
};

// One change the server must hear: a slot's new content, or a stack thrown out.
struct CreativeSlotChange {
    bool drop = false;
    uint16_t slot = 0;  // unused for a drop
    ItemStack stack;    // empty for an emptied slot
};

// A stack's title as the search compares it (the tooltip's first line).
using CreativeTitleOf = std::function<std::string(const ItemStack&)>;

// The screen on the table's tabs: building_blocks selected, nothing searched, every
// stack of the tab visible, at the top.
CreativeScreen creative_screen_new(std::string_view table, const ItemTable& items);

// The search text lower-cased and split at white space, without empty pieces.
std::vector<std::string> creative_search_terms(std::string_view text);
// Whether the tab's stack k holds every term in its title (formatting codes aside);
// with no terms always, without asking for the title.
bool creative_search_matches(const std::vector<std::string>& terms, const CreativeTitleOf& title_of,
                             const CreativeTab& tab, size_t k);
// Rebuilds the visible list from the search text and keeps the scroll row in range.
void creative_set_search(CreativeScreen& screen, const CreativeTitleOf& title_of);
// Another tab: nothing searched, at the top.
void creative_select_tab(CreativeScreen& screen, size_t tab, const CreativeTitleOf& title_of);

int32_t creative_row_count(const CreativeScreen& screen);
int32_t creative_max_scroll_row(const CreativeScreen& screen);
bool creative_scrollbar_hit(const CreativeScreen& screen, float x, float y);
// The scroll row for a drag at panel height y.
void creative_scroll_drag(CreativeScreen& screen, float y);
void creative_scroll_wheel(CreativeScreen& screen, int32_t rows);

CreativeSlot creative_slot_at(const CreativeScreen& screen, float x, float y);
// The panel position of a slot's item; the highlight sits 4 up and left of it.
SlotPosition creative_slot_position(CreativeSlot slot);
// The stack a grid cell shows, or null for an empty cell.
const ItemStack* creative_grid_stack(const CreativeScreen& screen, uint32_t cell);

// A press (button 0 left, 1 right, 2 middle) on the target; outside says the point is
// off the panel. Changes the inventory's 46 slots and the carried stack in place.
std::vector<CreativeSlotChange> creative_screen_click(CreativeScreen& screen, CreativeSlot target, bool outside,
                                                      uint8_t button, bool shift, std::span<ItemStack> inventory,
                                                      ItemStack& carried, const MaxStackSize& max_stack);
// Shift on a player slot of the inventory tab: the stack goes to the other part of the
// inventory (hotbar and main rows swap; armour and off hand go to the main rows),
// onto alike stacks first, then into empty slots.
std::vector<CreativeSlotChange> creative_quick_move(std::span<ItemStack> inventory, size_t slot,
                                                    const MaxStackSize& max_stack);
// Number key n (0..8) over a grid stack: a full stack of it into hotbar slot n.
std::vector<CreativeSlotChange> creative_pick_item(const CreativeScreen& screen, CreativeSlot target, uint8_t hotbar,
                                                   std::span<ItemStack> inventory, const MaxStackSize& max_stack);
