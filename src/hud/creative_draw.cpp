/*
 * Paints the creative inventory into the draw list from back to front, so the order of the calls
 * decides what covers what. Positions are worked out in GUI units relative to the panel's corner
 * and multiplied by the scale on the way into the list. Slot places, hit tests and grid contents
 * come from the creative_screen functions, which keeps the picture in step with the clicks.
 * Besides the list it changes only the player preview in GuiState.
 */
#include "hud/creative_draw.h"

#include <cmath>
#include <string>
#include <vector>

#include "hud/item_stack_draw.h"
#include "hud/widgets.h"
#include "ui/bitmap_text.h"
#include "ui/primitives.h"

namespace {

constexpr UiColor kCreativeDim{0.063f, 0.063f, 0.063f, 0.78f};
constexpr UiColor kCreativeTitleGrey{0.251f, 0.251f, 0.251f, 1};
constexpr UiColor kCreativeWhite{1, 1, 1, 1};

// One frame's drawing: the list, the scale and the panel corner in GUI units.
struct CreativeFrame {
    UiDrawList& list;
    const ItemTable& items;
    // Window pixels per GUI unit; left and top below are still unscaled.
    float s;
    float left, top;
};

// Takes x, y, w and h in GUI units from the panel's corner. The source region is w x h from the
// sprite's own corner and stays unscaled; only the target is multiplied. With left = 100, x = 175
// and s = 2 the sprite lands at pixel 550.
void panel_sprite(CreativeFrame& f, std::string_view sprite, float x, float y, float w, float h) {
    ui_draw_sprite_region(f.list, sprite, UiRect{0, 0, w, h}, UiRect{(f.left + x) * f.s, (f.top + y) * f.s, w * f.s, h * f.s},
                          UiColor{});
}

// A null stack is a grid cell past the end of the list. The pointer leads into the inventory or a
// tab's items and is good only while those stay unchanged.
struct ShownSlot {
    CreativeSlot slot;
    const ItemStack* stack = nullptr;
};

std::vector<ShownSlot> shown_slots(const ServerHud& state, const CreativeScreen& screen, bool inventory_tab) {
    std::vector<ShownSlot> slots;
    if (inventory_tab) {
        // Starts at 5 because slots 0-4, the crafting result and grid, have no place on this
        // panel: creative_slot_position gives them no coordinates.
        for (uint32_t n = 5; n < kInventorySlots; ++n)
            slots.push_back({{CreativeSlotKind::Player, n}, &state.inventory[n]});
        return slots;
    }
    for (uint32_t cell = 0; cell < kCreativeGridCells; ++cell)
        slots.push_back({{CreativeSlotKind::Grid, cell}, creative_grid_stack(screen, cell)});
    // Outside the inventory tab the player's part is just the hotbar, window slots 36-44.
    for (uint32_t n = 36; n < 45; ++n) slots.push_back({{CreativeSlotKind::Player, n}, &state.inventory[n]});
    return slots;
}

// The picture shown in an empty armour or off-hand slot, by inventory window number; an empty name
// means the slot stays bare.
std::string_view placeholder_of(uint32_t slot) {
    switch (slot) {
        case 5: return "container/slot/helmet";
        case 6: return "container/slot/chestplate";
        case 7: return "container/slot/leggings";
        case 8: return "container/slot/boots";
        case 45: return "container/slot/shield";
        default: return {};
    }
}

// The hovered stack's title, the categories that hold it (outside a category tab) and
// its lore.
std::vector<std::string> hovered_lines(const CreativeScreen& screen, const ItemTable& items, const ItemStack& stack) {
    std::vector<std::string> lines = {item_title(items, stack)};
    if (screen.tabs[screen.selected_tab].kind != CreativeTabKind::Category) {
        for (const CreativeTab& tab : screen.tabs) {
            if (tab.kind != CreativeTabKind::Category) continue;
            for (const ItemStack& listed : tab.items) {
                if (!stacks_alike(listed, stack)) continue;
                // The bytes C2 A7 are the section sign in UTF-8, which starts a formatting code.
                // The literal is split because "\xA79" would take the 9 as a further hex digit.
                lines.push_back("\xC2\xA7" "9" + creative_tab_title(tab.id));
                // One matching item is enough, so a category is named once even if it lists the
                // stack twice.
                break;
            }
        }
    }
    lines.insert(lines.end(), stack.lore.begin(), stack.lore.end());
    return lines;
}

}  // namespace

CreativePanelCorner creative_panel_corner(float gui_width, float gui_height) {
    // Rounding down keeps the corner on a whole GUI unit, also when the GUI is smaller than the
    // panel and the corner is negative.
    return {std::floor((gui_width - kCreativePanelWidth) / 2), std::floor((gui_height - kCreativePanelHeight) / 2)};
}

void creative_screen_draw(GuiState& state, const ServerHud& server, const WorldScreens& screens, UiDrawList& list,
                          const ItemTable& items,
                          float scale, float gui_width, float gui_height, float window_width, float window_height,
                          double seconds) {
    // The range check on selected_tab protects the indexing just below and in hovered_lines, which
    // does not test it again.
    if (!screens.creative_open || !state.creative || state.creative->selected_tab >= state.creative->tabs.size()) return;
    const CreativeScreen& screen = *state.creative;
    const CreativeTab& selected = screen.tabs[screen.selected_tab];
    // A scale of zero or less falls back to 1, since the mouse position is divided by it.
    const float s = scale > 0 ? scale : 1;
    const CreativePanelCorner corner = creative_panel_corner(gui_width, gui_height);
    CreativeFrame f{list, items, s, corner.left, corner.top};
    // The mouse arrives in window pixels. It is turned into GUI units here and then into panel
    // units, which the hit tests expect.
    const float mouse_x = state.mouse_x / s, mouse_y = state.mouse_y / s;
    const float panel_x = mouse_x - corner.left, panel_y = mouse_y - corner.top;
    const bool inventory_tab = selected.kind == CreativeTabKind::Inventory;

    ui_fill_rect(list, 0, 0, gui_width * s, gui_height * s, kCreativeDim);
    // The unselected tabs go under the panel; the selected one is drawn after it, further down, so
    // that it lies on top.
    for (size_t i = 0; i < screen.tabs.size(); ++i)
        if (i != screen.selected_tab)
            creative_draw_tab(list, items, screen.tabs[i], false, f.left, f.top, s, kCreativeWhite);
    panel_sprite(f, selected.sprite, 0, 0, kCreativePanelWidth, kCreativePanelHeight);
    if (inventory_tab) {
        // The player's model stands in the box left of the armour slots, looking at the
        // pointer, drawn above the panel at this point of the list.
        PlayerPreview& preview = state.player_preview;
        preview.enabled = 1;
        preview.rect[0] = (f.left + 73) * s, preview.rect[1] = (f.top + 6) * s;
        preview.rect[2] = (f.left + 105) * s, preview.rect[3] = (f.top + 49) * s;
        preview.scale = 20 * s;
        // The point (89, 27.5) is the middle of the box set above: 73 to 105 across, 6 to 49 down.
        // The arctangent gives 0 there, 45 degrees at 40 units away, and stays below 90 however
        // far the pointer goes.
        preview.look_x = std::atan((89 - panel_x) / 40);
        preview.look_y = std::atan((27.5f - panel_y) / 40);
        ui_push_marker(list, UiMarkerKind::PlayerPreview);
    }
    if (selected.kind == CreativeTabKind::Search) {
        // The cursor blinks with a period of 0.6 s.
        const bool cursor = static_cast<int64_t>(std::floor(seconds * 20 / 6)) % 2 == 0;
        ui_draw_bitmap_text(list, (f.left + 82) * s, (f.top + 6) * s, s, kCreativeWhite,
                            screen.search_text + (cursor ? "_" : ""), true);
    }
    if (selected.can_scroll) {
        const int32_t rows = creative_row_count(screen);
        // Five rows fit, so scrolling starts at six, which also keeps the divisor rows - 5 at 1 or
        // more. The scroller travels 95 units: with 10 rows and scroll_row 2, y = 18 + floor(2 / 5
        // * 95) = 56.
        if (rows >= 6) {
            const float y = 18 + std::floor(static_cast<float>(screen.scroll_row) / static_cast<float>(rows - 5) * 95);
            panel_sprite(f, "container/creative_inventory/scroller", 175, y, 12, 15);
        } else {
            panel_sprite(f, "container/creative_inventory/scroller_disabled", 175, 18, 12, 15);
        }
    }
    creative_draw_tab(list, items, selected, true, f.left, f.top, s, kCreativeWhite);
    if (selected.show_title)
        ui_draw_bitmap_text(list, (f.left + 8) * s, (f.top + 6) * s, s, kCreativeTitleGrey,
                            creative_tab_title(selected.id), false);

    const std::vector<ShownSlot> slots = shown_slots(server, screen, inventory_tab);
    const CreativeSlot hovered = creative_slot_at(screen, panel_x, panel_y);
    std::optional<SlotPosition> highlight;
    if (hovered.kind == CreativeSlotKind::Destroy) {
        highlight = SlotPosition{169, 108};
    } else if (hovered.kind != CreativeSlotKind::Nothing) {
        const SlotPosition at = creative_slot_position(hovered);
        // The highlight is 24 units wide around a 16-unit slot, hence 4 units out on both sides.
        // The fixed point for the destroy slot follows the same rule: (173, 112) less 4.
        highlight = SlotPosition{at.x - 4, at.y - 4};
    }
    // The highlight has two halves: this one goes under the items and the front one is drawn after
    // the loop, so the hovered item sits between them.
    if (highlight)
        panel_sprite(f, "container/slot_highlight_back", static_cast<float>(highlight->x),
                     static_cast<float>(highlight->y), 24, 24);
    const ItemStack* hovered_stack = nullptr;
    for (const ShownSlot& shown : slots) {
        const SlotPosition at = creative_slot_position(shown.slot);
        const float x = f.left + static_cast<float>(at.x), y = f.top + static_cast<float>(at.y);
        if (shown.slot == hovered && shown.stack && !shown.stack->empty) hovered_stack = shown.stack;
        if (shown.stack && !shown.stack->empty) {
            gui_draw_item_stack(list, items, s, x, y, *shown.stack);
        } else if (shown.slot.kind == CreativeSlotKind::Player) {
            const std::string_view placeholder = placeholder_of(shown.slot.index);
            if (!placeholder.empty()) panel_sprite(f, placeholder, static_cast<float>(at.x), static_cast<float>(at.y), 16, 16);
        }
    }
    if (highlight)
        panel_sprite(f, "container/slot_highlight_front", static_cast<float>(highlight->x),
                     static_cast<float>(highlight->y), 24, 24);

    // One thing at most follows the pointer: a carried stack suppresses tooltips, and a hovered
    // item comes before a tab's title. The stack is placed in GUI units, 8 less to centre 16,
    // while the tooltips take the mouse in pixels.
    if (!screens.carried.empty) {
        gui_draw_item_stack(list, items, s, mouse_x - 8, mouse_y - 8, screens.carried);
    } else if (hovered_stack) {
        ui_draw_tooltip(list, state.mouse_x, state.mouse_y, s, window_width, window_height,
                        hovered_lines(screen, items, *hovered_stack));
    } else if (const std::optional<size_t> tab = creative_tab_at(screen.tabs, panel_x, panel_y)) {
        ui_draw_tooltip(list, state.mouse_x, state.mouse_y, s, window_width, window_height,
                        {creative_tab_title(screen.tabs[*tab].id)});
    }
}
