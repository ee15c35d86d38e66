/*
 * Runs the creative inventory screen from window events, editing its tab, scroll and search state
 * and queueing the slot changes the server must hear of. Events are first turned into panel
 * coordinates, and clicks and digit keys then yield lists of changes that go to the send queue.
 * Opening and closing are a pair that hand the pointer over and back. The screen's state may be
 * absent while the screen counts as open, so the handlers test for it before use.
 */
#include "client/creative_input.h"

#include <cmath>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "client/input_state.h"
#include "client/queued_sends.h"
#include "hud/gui_state.h"
#include "hud/server_hud.h"
#include "hud/creative_draw.h"
#include "hud/creative_screen.h"
#include "hud/gui_scale.h"
#include "hud/item_stack_draw.h"
#include "hud/world_screens.h"
#include "world/float_cast.h"

namespace {

constexpr uint32_t kCreativeBackspace = 8, kCreativeEscape = 27, kCreativeDigit1 = 49, kCreativeDigit9 = 57,
                   kCreativeE = 69;

// The pointer in the panel's units, and whether it lies off the panel.
struct CreativePointer {
    float x = 0, y = 0;
    bool outside = false;
};

// Scales the pointer to GUI units and then subtracts the panel's corner, so tabs, scrollbar and
// slots can be tested from 0,0.
CreativePointer creative_pointer(const GuiState& gui, const InputState& input, uint32_t width, uint32_t height) {
    const uint32_t k = gui_scale_rule(width, height, gui.gui_scale);
    const float kf = static_cast<float>(k);
    const CreativePanelCorner corner = creative_panel_corner(static_cast<float>(gui_units(width, k)),
                                                             static_cast<float>(gui_units(height, k)));
    CreativePointer p{input.mouse_x / kf - corner.left, input.mouse_y / kf - corner.top};
    // The left and top edges belong to the panel and the right and bottom ones do not: x equal to
    // the panel's width is already outside.
    p.outside = p.x < 0 || p.y < 0 || p.x >= kCreativePanelWidth || p.y >= kCreativePanelHeight;
    return p;
}

// The returned function keeps a pointer to the table, not a copy, so the table must outlive it.
CreativeTitleOf title_of(const ItemTable& table) {
    const ItemTable* items = &table;
    return [items](const ItemStack& stack) { return item_title(*items, stack); };
}

// A drop is sent as slot -1, the same number creative_close uses for the carried stack.
void queue_changes(const CreativeContext& c, const std::vector<CreativeSlotChange>& changes) {
    for (const CreativeSlotChange& change : changes)
        c.sends.push_back({change.drop ? int16_t{-1} : static_cast<int16_t>(change.slot), change.stack});
}

// The index is checked first, so a selected tab beyond the list, or an empty list, counts as not
// searching.
bool on_search_tab(const CreativeScreen& screen) {
    return screen.selected_tab < screen.tabs.size() && screen.tabs[screen.selected_tab].kind == CreativeTabKind::Search;
}

}  // namespace

void creative_open(const CreativeContext& c) {
    c.screens.creative_open = true;
    // Keys that are down at this moment would otherwise still read as held behind the screen.
    c.input.held_keys.fill(false);
    pointer_grab_set(c.grab, false);
    c.input.swallow_next_char = true;
}

void creative_close(const CreativeContext& c) {
    c.screens.creative_open = false;
    // The screen state survives closing, so a drag left on would go on scrolling at the next
    // opening.
    if (c.gui.creative) c.gui.creative->dragging_scroller = false;
    // The exchange empties the hand as it queues the stack, so a second close cannot throw it
    // again.
    if (!c.screens.carried.empty) c.sends.push_back({-1, std::exchange(c.screens.carried, ItemStack{})});
    pointer_grab_set(c.grab, true);
}

void creative_press(const CreativeContext& c, uint32_t width, uint32_t height, uint8_t button) {
    if (!c.gui.creative) return;
    CreativeScreen& screen = *c.gui.creative;
    const CreativePointer p = creative_pointer(c.gui, c.input, width, height);
    // Tabs and scrollbar answer the left button only; other buttons go straight to the slots.
    if (button == 0) {
        if (const std::optional<size_t> tab = creative_tab_at(screen.tabs, p.x, p.y)) {
            creative_select_tab(screen, *tab, title_of(c.items));
            return;
        }
        if (creative_scrollbar_hit(screen, p.x, p.y)) {
            screen.dragging_scroller = true;
            // The rows jump to the pressed height at once, before the pointer moves.
            creative_scroll_drag(screen, p.y);
            return;
        }
    }
    queue_changes(c, creative_screen_click(screen, creative_slot_at(screen, p.x, p.y), p.outside, button,
                                           c.input.shift_held, c.server_hud.inventory, c.screens.carried,
                                           container_max_stack_of(c.items)));
}

// The attack flag is cleared even when there is no creative state to release.
void creative_left_release(GuiState& gui, InputState& input) {
    if (gui.creative) gui.creative->dragging_scroller = false;
    input.attack_held = false;
}

void creative_mouse_move(GuiState& gui, const InputState& input, uint32_t width, uint32_t height) {
    gui.mouse_x = input.mouse_x;
    gui.mouse_y = input.mouse_y;
    if (gui.creative && gui.creative->dragging_scroller)
        creative_scroll_drag(*gui.creative, creative_pointer(gui, input, width, height).y);
}

// A turn of 1.5 notches rounds to 2 and is passed on as -2; values too large for int32_t saturate.
void creative_wheel(GuiState& gui, float notches) {
    if (!gui.creative) return;
    // Halves round away from zero; a wheel turned up moves the rows down.
    creative_scroll_wheel(*gui.creative, float_to_i32_saturating(-std::round(static_cast<double>(notches))));
}

void creative_key(const CreativeContext& c, uint32_t width, uint32_t height, uint32_t virtual_key) {
    // Without screen state there is no search tab to type into, so E closes just as Escape does.
    if (!c.gui.creative) {
        if (virtual_key == kCreativeEscape || virtual_key == kCreativeE) creative_close(c);
        return;
    }
    CreativeScreen& screen = *c.gui.creative;
    if (virtual_key == kCreativeBackspace) {
        if (screen.search_text.empty()) return;
        // The last character, not the last byte.
        size_t last = 0;
        // Steps by whole characters until last holds the start of the final one. For "aé", three
        // bytes long, it ends at 1, and erasing from there leaves "a".
        for (size_t i = 0; i < screen.search_text.size(); i += utf8_char_length(screen.search_text, i)) last = i;
        screen.search_text.erase(last);
        creative_set_search(screen, title_of(c.items));
    } else if (virtual_key == kCreativeEscape || (virtual_key == kCreativeE && !on_search_tab(screen))) {
        creative_close(c);
    } else if (virtual_key >= kCreativeDigit1 && virtual_key <= kCreativeDigit9) {
        const CreativePointer p = creative_pointer(c.gui, c.input, width, height);
        queue_changes(c, creative_pick_item(screen, creative_slot_at(screen, p.x, p.y),
                                            static_cast<uint8_t>(virtual_key - kCreativeDigit1), c.server_hud.inventory,
                                            container_max_stack_of(c.items)));
    }
}

void creative_char(const CreativeContext& c, char32_t typed) {
    // The flag is spent on the first character, whatever it is, before the other tests, so it
    // cannot eat a later one.
    if (c.input.swallow_next_char) {
        c.input.swallow_next_char = false;
        return;
    }
    if (!c.gui.creative || !on_search_tab(*c.gui.creative)) return;
    CreativeScreen& screen = *c.gui.creative;
    // The limit counts characters, not bytes, so accented text gets the same room.
    if (utf8_char_count(screen.search_text) >= kCreativeSearchMaxChars) return;
    // Control characters, surrogates and values above the Unicode range are refused, so only
    // encodable characters reach the search text.
    if (typed < 32 || (typed >= 127 && typed <= 159) || typed > 0x10FFFF || (typed >= 0xD800 && typed <= 0xDFFF)) return;
    utf8_append(screen.search_text, typed);
    creative_set_search(screen, title_of(c.items));
}
