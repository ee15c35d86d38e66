#include "client/container_input.h"

#include <algorithm>
#include <cmath>

#include "client/connection.h"
#include "client/container_apply.h"
#include "client/game_state.h"
#include "hud/book_view.h"
#include "hud/container_click.h"
#include "hud/gui_scale.h"
#include "hud/gui_state.h"
#include "hud/merchant_list.h"
#include "hud/recipe_book_panel.h"
#include "hud/world_screens.h"
#include "platform/window.h"

namespace {

constexpr uint32_t kVkDigit1 = 49, kVkDigit9 = 57, kVkE = 69, kVkF = 70, kVkQ = 81;
constexpr uint8_t kCreativeMode = 1;

// The window and the pointer in GUI pixels.
struct GuiPointer {
    float width = 0, height = 0, x = 0, y = 0;
};

GuiPointer gui_pointer(const GameState& game, uint32_t width, uint32_t height) {
    const uint32_t k = gui_scale_rule(width, height, game.gui.gui_scale);
    const float kf = static_cast<float>(k);
    return {static_cast<float>(gui_units(width, k)), static_cast<float>(gui_units(height, k)),
            game.input.mouse_x / kf, game.input.mouse_y / kf};
}

std::optional<size_t> slot_under_pointer(const GameState& game, const GuiPointer& p) {
    return container_slot_at(*game.screens->container, p.width, p.height, p.x, p.y);
}

void queue(GameState& game, std::optional<ContainerClick> click) {
    if (click) game.container_clicks.push_back(std::move(*click));
}

// The pointer relative to the open panel's corner.
struct PanelPoint {
    float x = 0, y = 0;
};

PanelPoint panel_point(const ContainerScreen& screen, const GuiPointer& p) {
    const PanelOrigin origin = container_panel_origin(screen, p.width, p.height);
    return {p.x - static_cast<float>(origin.left), p.y - static_cast<float>(origin.top)};
}

ConnWriter* play_writer(const GameState& game) {
    return game.play_sender ? game.play_sender->conn_writer.get() : nullptr;
}

// A left press on the trade list: the scroller is grabbed or a trade is chosen, which
// the server hears at once. False when the press is the slots' business.
bool merchant_press(GameState& game, ContainerScreen& screen, const GuiPointer& p) {
    const PanelPoint at = panel_point(screen, p);
    if (merchant_scroller_hit(screen, at.x, at.y)) {
        screen.scroller_dragging = true;
        return true;
    }
    const std::optional<size_t> offer = merchant_offer_at(screen, at.x, at.y);
    if (!offer) return false;
    screen.selected_offer = *offer;
    if (ConnWriter* writer = play_writer(game)) (void)send_select_trade(*writer, static_cast<int32_t>(*offer));
    return true;
}

void send_lectern_button(GameState& game, int32_t container_id, int32_t button) {
    if (ConnWriter* writer = play_writer(game)) (void)send_container_button(*writer, container_id, button);
}

// A press on the book: its arrows turn the page (the client's own book turns itself, a
// lectern asks the server), "Take Book" asks for the book and "Done" closes.
void book_press(GameState& game, ContainerScreen& screen, const GuiPointer& p) {
    const BookPress press = book_press_at(screen, game.game_mode, p.width, p.x, p.y);
    if (press == BookPress::None) return;
    if (press == BookPress::Back || press == BookPress::Forward) {
        const bool back = press == BookPress::Back;
        if (screen.container_id < 0) book_turn_page(screen, back ? -1 : 1);
        else send_lectern_button(game, screen.container_id, back ? 1 : 2);
        sound_play_event(game.sounds, SoundRequest{"item.book.page_turn", std::nullopt, 1.0f, 1.0f, sound_category::kInterface});
        return;
    }
    sound_play_click(game.sounds);
    if (press == BookPress::TakeBook) send_lectern_button(game, screen.container_id, 3);
    else container_close_from_player(game);
}

void send_book_settings(GameState& game, RecipeBookType type) {
    const bool open = recipe_book_open_flag(game.server_hud->recipe_book, type);
    const bool filtering = recipe_book_filtering(game.server_hud->recipe_book, type);
    if (ConnWriter* writer = play_writer(game))
        (void)send_recipe_book_settings(*writer, static_cast<uint8_t>(type), open, filtering);
}

enum class RecipePress { Taken, Container };

// The recipe book's button and panel come before the slots. A narrow screen shows the
// book over the container, so a press the book does not take goes nowhere.
RecipePress recipe_book_press(GameState& game, ContainerScreen& screen, const GuiPointer& p, uint8_t button,
                            uint64_t at_nanos) {
    const std::optional<RecipeBookType> type = recipe_book_type_of_menu(screen.menu_type);
    if (!type || button > 1) return RecipePress::Container;
    RecipeBook& book = game.server_hud->recipe_book;
    if (button == 0 && recipe_book_button_hit(screen, p.width, p.height, p.x, p.y)) {
        bool& open = book.settings[static_cast<size_t>(*type)][0];
        open = !open;
        screen.recipe_book_open = open;
        send_book_settings(game, *type);
        sound_play_click(game.sounds);
        return RecipePress::Taken;
    }
    if (!recipe_book_open_flag(book, *type)) return RecipePress::Container;
    const RecipePanelContext at{book, screen, *game.items, game.server_hud->item_tags, p.width, p.height, p.x, p.y,
                                gui_ticks(game.gui, at_nanos)};
    const RecipeBookClick click = recipe_book_click(book, game.gui.recipe_book_ui, game.screens->recipe_picks, at, button == 1,
                                                    game.input.shift_held);
    switch (click.kind) {
        case RecipeBookClickKind::NotHandled: return p.width < 379 ? RecipePress::Taken : RecipePress::Container;
        case RecipeBookClickKind::Handled: return RecipePress::Taken;
        case RecipeBookClickKind::FilterToggled:
            send_book_settings(game, *type);
            break;
        case RecipeBookClickKind::PlaceRecipe:
            if (ConnWriter* writer = play_writer(game))
                (void)send_place_recipe(*writer, screen.container_id, click.display_id, click.make_all);
            break;
    }
    sound_play_click(game.sounds);
    return RecipePress::Taken;
}

}  // namespace

void container_press(GameState& game, uint32_t width, uint32_t height, uint8_t button, uint64_t at_nanos) {
    if (!game.screens->container) return;
    ContainerScreen& screen = *game.screens->container;
    const GuiPointer p = gui_pointer(game, width, height);
    if (screen.menu_type == kMenuLectern) {
        // The book has no slots to click.
        if (button == 0) book_press(game, screen, p);
        return;
    }
    if (recipe_book_press(game, screen, p, button, at_nanos) == RecipePress::Taken) return;
    if (screen.menu_type == kMenuVillager && button == 0 && merchant_press(game, screen, p)) return;
    const std::optional<size_t> slot = slot_under_pointer(game, p);
    if (slot && recipe_book_type_of_menu(screen.menu_type) && recipe_ghost_slot(screen.menu_type, *slot)) {
        // The player fills the grid by hand now.
        game.screens->recipe_picks.ghost.reset();
        game.screens->recipe_picks.last_placed.reset();
    }
    const bool outside = container_click_outside(screen, p.width, p.height, p.x, p.y);
    bool shift = game.input.shift_held;
    ItemStack& carried = game.screens->carried;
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
    if (!game.screens->container || !game.screens->container->drag) return false;
    for (ContainerClick& click :
         container_finish_drag(*game.screens->container, game.screens->carried, game.game_mode == kCreativeMode,
                               container_max_stack_of(*game.items), at_nanos))
        queue(game, std::move(click));
    return true;
}

void container_mouse_move(GameState& game, uint32_t width, uint32_t height) {
    if (!game.screens->container) return;
    game.gui.mouse_x = game.input.mouse_x;
    game.gui.mouse_y = game.input.mouse_y;
    ContainerScreen& screen = *game.screens->container;
    if (screen.scroller_dragging) merchant_scroll_drag(screen, panel_point(screen, gui_pointer(game, width, height)).y);
    if (!game.screens->container->drag) return;
    if (const std::optional<size_t> slot = slot_under_pointer(game, gui_pointer(game, width, height)))
        container_drag_add_slot(*game.screens->container, *slot, game.screens->carried);
}

void container_key(GameState& game, uint32_t width, uint32_t height, uint32_t virtual_key) {
    if (!game.screens->container) return;
    ContainerScreen& screen = *game.screens->container;
    RecipeBookUi& book_ui = game.gui.recipe_book_ui;
    if (book_ui.search_focused && virtual_key != kVkEscape) {
        // The search field has the keyboard; only Backspace edits.
        if (virtual_key == kVkBackspace) recipe_book_backspace(book_ui);
        return;
    }
    if (virtual_key == kVkEscape || (virtual_key == kVkE && screen.menu_type != kMenuLectern)) {
        container_close_from_player(game);
        return;
    }
    const std::optional<size_t> slot = slot_under_pointer(game, gui_pointer(game, width, height));
    if (!slot) return;
    if (virtual_key >= kVkDigit1 && virtual_key <= kVkDigit9) {
        queue(game, container_hotbar_swap(screen, *slot, static_cast<uint8_t>(virtual_key - kVkDigit1), game.screens->carried));
    } else if (virtual_key == kVkF) {
        queue(game, container_hotbar_swap(screen, *slot, kOffhandSwapButton, game.screens->carried));
    } else if (virtual_key == kVkQ) {
        queue(game, container_drop_hovered(screen, *slot, game.input.ctrl_held, game.screens->carried));
    }
}

bool container_char(GameState& game, char32_t c) {
    if (!game.screens->container || !game.gui.recipe_book_ui.search_focused) return false;
    recipe_book_type_char(game.gui.recipe_book_ui, c);
    return true;
}

bool container_left_release(GameState& game) {
    if (!game.screens->container || !game.screens->container->scroller_dragging) return false;
    game.screens->container->scroller_dragging = false;
    return true;
}

void container_wheel(GameState& game, float notches) {
    if (!game.screens->container || game.screens->container->menu_type != kMenuVillager || !std::isfinite(notches)) return;
    const float whole = std::round(std::clamp(notches, -1e6f, 1e6f));
    merchant_scroll_wheel(*game.screens->container, static_cast<int32_t>(whole));
}
