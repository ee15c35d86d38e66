#include "client/container_input.h"

#include "client/container_apply.h"
#include "client/game_state.h"
#include "foundation/shared_settings.h"
#include "hud/container_click.h"
#include "hud/gui_scale.h"

namespace {

constexpr uint32_t kVkEscape = 27, kVkDigit1 = 49, kVkDigit9 = 57, kVkE = 69, kVkF = 70, kVkQ = 81;
constexpr uint8_t kCreativeMode = 1;

// The window and the pointer in GUI pixels.
struct GuiPointer {
    float width = 0, height = 0, x = 0, y = 0;
};

GuiPointer gui_pointer(const GameState& game, uint32_t width, uint32_t height) {
    const uint32_t k = gui_scale_rule(width, height, gui_scale_setting.load(std::memory_order_relaxed));
    const float kf = static_cast<float>(k);
    return {static_cast<float>(gui_units(width, k)), static_cast<float>(gui_units(height, k)),
            game.input.mouse_x / kf, game.input.mouse_y / kf};
}

std::optional<size_t> slot_under_pointer(const GameState& game, const GuiPointer& p) {
    return container_slot_at(*game.gui.container, p.width, p.height, p.x, p.y);
}

void queue(GameState& game, std::optional<ContainerClick> click) {
    if (click) game.container_clicks.push_back(std::move(*click));
    game.ui_dirty = true;
}

}  // namespace

void container_press(GameState& game, uint32_t width, uint32_t height, uint8_t button, uint64_t at_nanos) {
    if (!game.gui.container) return;
    ContainerScreen& screen = *game.gui.container;
    const GuiPointer p = gui_pointer(game, width, height);
    const std::optional<size_t> slot = slot_under_pointer(game, p);
    const bool outside = container_click_outside(screen, p.width, p.height, p.x, p.y);
    bool shift = game.input.shift_held;
    ItemStack& carried = game.gui.carried;
    if (slot && button <= 1 && !shift && !carried.empty) {
        if (!container_is_double_click(screen, *slot, button, at_nanos)) {
            // The release decides between a click and a spread over several slots.
            container_begin_drag(screen, button, *slot);
            return;
        }
        shift = false;
    }
    queue(game, container_slot_click(screen, slot.has_value(), slot.value_or(0), outside, button, shift,
                                     game.game_mode == kCreativeMode, carried, container_max_stack_of(*game.items),
                                     at_nanos));
}

bool container_release(GameState& game, uint64_t at_nanos) {
    if (!game.gui.container || !game.gui.container->drag) return false;
    for (ContainerClick& click :
         container_finish_drag(*game.gui.container, game.gui.carried, game.game_mode == kCreativeMode,
                               container_max_stack_of(*game.items), at_nanos))
        queue(game, std::move(click));
    game.ui_dirty = true;
    return true;
}

void container_mouse_move(GameState& game, uint32_t width, uint32_t height) {
    if (!game.gui.container) return;
    game.gui.mouse_x = game.input.mouse_x;
    game.gui.mouse_y = game.input.mouse_y;
    game.ui_dirty = true;
    if (!game.gui.container->drag) return;
    if (const std::optional<size_t> slot = slot_under_pointer(game, gui_pointer(game, width, height)))
        container_drag_add_slot(*game.gui.container, *slot, game.gui.carried);
}

void container_key(GameState& game, uint32_t width, uint32_t height, uint32_t virtual_key) {
    if (!game.gui.container) return;
    ContainerScreen& screen = *game.gui.container;
    if (virtual_key == kVkEscape || (virtual_key == kVkE && screen.menu_type != kMenuLectern)) {
        container_close_from_player(game);
        return;
    }
    const std::optional<size_t> slot = slot_under_pointer(game, gui_pointer(game, width, height));
    if (!slot) return;
    if (virtual_key >= kVkDigit1 && virtual_key <= kVkDigit9) {
        queue(game, container_hotbar_swap(screen, *slot, static_cast<uint8_t>(virtual_key - kVkDigit1), game.gui.carried));
    } else if (virtual_key == kVkF) {
        queue(game, container_hotbar_swap(screen, *slot, kOffhandSwapButton, game.gui.carried));
    } else if (virtual_key == kVkQ) {
        queue(game, container_drop_hovered(screen, *slot, game.input.ctrl_held, game.gui.carried));
    }
}
