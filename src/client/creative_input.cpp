#include "client/creative_input.h"

#include <cmath>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "client/connection.h"
#include "client/game_state.h"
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

CreativePointer creative_pointer(const GameState& game, uint32_t width, uint32_t height) {
    const uint32_t k = gui_scale_rule(width, height, game.gui.gui_scale);
    const float kf = static_cast<float>(k);
    const CreativePanelCorner corner = creative_panel_corner(static_cast<float>(gui_units(width, k)),
                                                             static_cast<float>(gui_units(height, k)));
    CreativePointer p{game.input.mouse_x / kf - corner.left, game.input.mouse_y / kf - corner.top};
    p.outside = p.x < 0 || p.y < 0 || p.x >= kCreativePanelWidth || p.y >= kCreativePanelHeight;
    return p;
}

CreativeTitleOf title_of(const GameState& game) {
    const ItemTable* items = game.items.get();
    return [items](const ItemStack& stack) { return item_title(*items, stack); };
}

void queue_changes(GameState& game, const std::vector<CreativeSlotChange>& changes) {
    for (const CreativeSlotChange& change : changes)
        game.creative_sends.push_back({change.drop ? int16_t{-1} : static_cast<int16_t>(change.slot), change.stack});
}

bool on_search_tab(const CreativeScreen& screen) {
    return screen.selected_tab < screen.tabs.size() && screen.tabs[screen.selected_tab].kind == CreativeTabKind::Search;
}

}  // namespace

void creative_open(GameState& game) {
    game.screens->creative_open = true;
    game.input.held_keys.fill(false);
    game_grab_mouse(game, false);
    game.input.swallow_next_char = true;
}

void creative_close(GameState& game) {
    game.screens->creative_open = false;
    if (game.gui.creative) game.gui.creative->dragging_scroller = false;
    if (!game.screens->carried.empty) game.creative_sends.push_back({-1, std::exchange(game.screens->carried, ItemStack{})});
    game_grab_mouse(game, true);
}

void creative_press(GameState& game, uint32_t width, uint32_t height, uint8_t button) {
    if (!game.gui.creative) return;
    CreativeScreen& screen = *game.gui.creative;
    const CreativePointer p = creative_pointer(game, width, height);
    if (button == 0) {
        if (const std::optional<size_t> tab = creative_tab_at(screen.tabs, p.x, p.y)) {
            creative_select_tab(screen, *tab, title_of(game));
            return;
        }
        if (creative_scrollbar_hit(screen, p.x, p.y)) {
            screen.dragging_scroller = true;
            creative_scroll_drag(screen, p.y);
            return;
        }
    }
    queue_changes(game, creative_screen_click(screen, creative_slot_at(screen, p.x, p.y), p.outside, button,
                                              game.input.shift_held, game.server_hud->inventory, game.screens->carried,
                                              container_max_stack_of(*game.items)));
}

void creative_left_release(GameState& game) {
    if (game.gui.creative) game.gui.creative->dragging_scroller = false;
    game.input.attack_held = false;
}

void creative_mouse_move(GameState& game, uint32_t width, uint32_t height) {
    game.gui.mouse_x = game.input.mouse_x;
    game.gui.mouse_y = game.input.mouse_y;
    if (game.gui.creative && game.gui.creative->dragging_scroller)
        creative_scroll_drag(*game.gui.creative, creative_pointer(game, width, height).y);
}

void creative_wheel(GameState& game, float notches) {
    if (!game.gui.creative) return;
    // Halves round away from zero; a wheel turned up moves the rows down.
    creative_scroll_wheel(*game.gui.creative, float_to_i32_saturating(-std::round(static_cast<double>(notches))));
}

void creative_key(GameState& game, uint32_t width, uint32_t height, uint32_t virtual_key) {
    if (!game.gui.creative) {
        if (virtual_key == kCreativeEscape || virtual_key == kCreativeE) creative_close(game);
        return;
    }
    CreativeScreen& screen = *game.gui.creative;
    if (virtual_key == kCreativeBackspace) {
        if (screen.search_text.empty()) return;
        // The last character, not the last byte.
        size_t last = 0;
        for (size_t i = 0; i < screen.search_text.size(); i += utf8_char_length(screen.search_text, i)) last = i;
        screen.search_text.erase(last);
        creative_set_search(screen, title_of(game));
    } else if (virtual_key == kCreativeEscape || (virtual_key == kCreativeE && !on_search_tab(screen))) {
        creative_close(game);
    } else if (virtual_key >= kCreativeDigit1 && virtual_key <= kCreativeDigit9) {
        const CreativePointer p = creative_pointer(game, width, height);
        queue_changes(game, creative_pick_item(screen, creative_slot_at(screen, p.x, p.y),
                                               static_cast<uint8_t>(virtual_key - kCreativeDigit1), game.server_hud->inventory,
                                               container_max_stack_of(*game.items)));
    }
}

void creative_char(GameState& game, char32_t c) {
    if (game.input.swallow_next_char) {
        game.input.swallow_next_char = false;
        return;
    }
    if (!game.gui.creative || !on_search_tab(*game.gui.creative)) return;
    CreativeScreen& screen = *game.gui.creative;
    if (utf8_char_count(screen.search_text) >= kCreativeSearchMaxChars) return;
    if (c < 32 || (c >= 127 && c <= 159) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return;
    utf8_append(screen.search_text, c);
    creative_set_search(screen, title_of(game));
}
