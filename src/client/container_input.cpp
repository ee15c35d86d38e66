/*
 * Turns presses, moves, releases, the wheel and keys over an open container into changes of its
 * screen state, messages for the server, or a request that the caller close it. Slot clicks are
 * appended to the frame's click queue, while trades, lectern buttons and recipe book messages go
 * straight to the play connection's writer. A press with a stack in hand may only begin a drag;
 * moves add slots to it and the release turns it into clicks. The carried stack and the open
 * screen are shared by all these steps, and pointer tests work in GUI pixels.
 */
#include "client/container_input.h"

#include <algorithm>
#include <cmath>

#include "client/game_sound.h"
#include "client/input_state.h"
#include "hud/book_view.h"
#include "hud/container_click.h"
#include "hud/gui_scale.h"
#include "hud/gui_state.h"
#include "hud/merchant_list.h"
#include "hud/recipe_book_panel.h"
#include "hud/server_hud.h"
#include "hud/world_screens.h"
#include "net/play_send.h"
#include "net/session_handles.h"
#include "platform/window.h"

namespace {

constexpr uint32_t kVkDigit1 = 49, kVkDigit9 = 57, kVkE = 69, kVkF = 70, kVkQ = 81;
constexpr uint8_t kCreativeMode = 1;

// The window and the pointer in GUI pixels.
struct GuiPointer {
    float width = 0, height = 0, x = 0, y = 0;
};

// Divides the window's pixels by the whole-number GUI scale, because the hit tests expect scaled
// units: at scale 3 a pointer at pixel 600 stands at 200.
GuiPointer gui_pointer(const ContainerContext& c, uint32_t width, uint32_t height) {
    const uint32_t k = gui_scale_rule(width, height, c.gui.gui_scale);
    const float kf = static_cast<float>(k);
    return {static_cast<float>(gui_units(width, k)), static_cast<float>(gui_units(height, k)),
            c.input.mouse_x / kf, c.input.mouse_y / kf};
}

// Reads the open container without testing it, so a caller must first have checked that there is
// one.
std::optional<size_t> slot_under_pointer(const ContainerContext& c, const GuiPointer& p) {
    return container_slot_at(*c.screens.container, p.width, p.height, p.x, p.y);
}

// An empty result means the click functions found nothing to do, and nothing is queued. Clicks
// keep the order in which they were made.
void queue(const ContainerContext& c, std::optional<ContainerClick> click) {
    if (click) c.clicks.push_back(std::move(*click));
}

// The pointer relative to the open panel's corner.
struct PanelPoint {
    float x = 0, y = 0;
};

// Trade list tests count from the panel's corner: with the corner at 80, a pointer at 100 gives
// 20. A pointer left of or above the panel gives a negative value.
PanelPoint panel_point(const ContainerScreen& screen, const GuiPointer& p) {
    const PanelOrigin origin = container_panel_origin(screen, p.width, p.height);
    return {p.x - static_cast<float>(origin.left), p.y - static_cast<float>(origin.top)};
}

// Null when there is no play sender or it holds no writer. Callers test for that and skip the
// send, but their local effects still happen.
ConnWriter* play_writer(const ContainerContext& c) {
    return c.play_sender ? c.play_sender->conn_writer.get() : nullptr;
}

// A left press on the trade list: the scroller is grabbed or a trade is chosen, which
// the server hears at once. False when the press is the slots' business.
bool merchant_press(const ContainerContext& c, ContainerScreen& screen, const GuiPointer& p) {
    const PanelPoint at = panel_point(screen, p);
    // The scroller comes before the trades. Its flag outlives the press: container_mouse_move
    // scrolls while it is set, and container_left_release clears it.
    if (merchant_scroller_hit(screen, at.x, at.y)) {
        screen.scroller_dragging = true;
        return true;
    }
    const std::optional<size_t> offer = merchant_offer_at(screen, at.x, at.y);
    if (!offer) return false;
    // The choice is stored at once, without waiting for an answer from the server.
    screen.selected_offer = *offer;
    if (ConnWriter* writer = play_writer(c)) (void)send_select_trade(*writer, static_cast<int32_t>(*offer));
    return true;
}

void send_lectern_button(const ContainerContext& c, int32_t container_id, int32_t button) {
    if (ConnWriter* writer = play_writer(c)) (void)send_container_button(*writer, container_id, button);
}

// A press on the book: its arrows turn the page (the client's own book turns itself, a
// lectern asks the server), "Take Book" asks for the book and "Done" closes.
ContainerClose book_press(const ContainerContext& c, ContainerScreen& screen, const GuiPointer& p) {
    const BookPress press = book_press_at(screen, c.game_mode, p.width, p.x, p.y);
    if (press == BookPress::None) return ContainerClose::Stay;
    if (press == BookPress::Back || press == BookPress::Forward) {
        const bool back = press == BookPress::Back;
        // A container id below zero marks the client's own book, which has no server window to
        // ask. A lectern's buttons are 1 for back and 2 for forward.
        if (screen.container_id < 0) book_turn_page(screen, back ? -1 : 1);
        else send_lectern_button(c, screen.container_id, back ? 1 : 2);
        sound_play_event(c.sounds, SoundRequest{"item.book.page_turn", std::nullopt, 1.0f, 1.0f, sound_category::kInterface});
        return ContainerClose::Stay;
    }
    sound_play_click(c.sounds);
    // Take Book sends button 3 and leaves the screen open; the remaining press, Done, is the one
    // that returns Close.
    if (press != BookPress::TakeBook) return ContainerClose::Close;
    send_lectern_button(c, screen.container_id, 3);
    return ContainerClose::Stay;
}

// Both flags are read back from the stored recipe book, so a caller must have changed them before
// calling, or the server hears the old values.
void send_book_settings(const ContainerContext& c, RecipeBookType type) {
    const bool open = recipe_book_open_flag(c.server_hud.recipe_book, type);
    const bool filtering = recipe_book_filtering(c.server_hud.recipe_book, type);
    if (ConnWriter* writer = play_writer(c))
        (void)send_recipe_book_settings(*writer, static_cast<uint8_t>(type), open, filtering);
}

// Taken ends the press in container_press; Container lets it go on to the trades and slots.
enum class RecipePress { Taken, Container };

// The recipe book's button and panel come before the slots. A narrow screen shows the
// book over the container, so a press the book does not take goes nowhere.
RecipePress recipe_book_press(const ContainerContext& c, ContainerScreen& screen, const GuiPointer& p, uint8_t button,
                            uint64_t at_nanos) {
    // A menu without a recipe book has no type, and the middle button is left to the slots.
    const std::optional<RecipeBookType> type = recipe_book_type_of_menu(screen.menu_type);
    if (!type || button > 1) return RecipePress::Container;
    RecipeBook& book = c.server_hud.recipe_book;
    if (button == 0 && recipe_book_button_hit(screen, p.width, p.height, p.x, p.y)) {
        // Entry 0 of a type's settings is its open flag. It is flipped through a reference so that
        // send_book_settings reads the new value, and the screen's own copy has to follow it.
        bool& open = book.settings[static_cast<size_t>(*type)][0];
        open = !open;
        screen.recipe_book_open = open;
        send_book_settings(c, *type);
        sound_play_click(c.sounds);
        return RecipePress::Taken;
    }
    // A closed book takes no presses on its panel. The button is tested above this line, since
    // otherwise a closed book could not be opened again.
    if (!recipe_book_open_flag(book, *type)) return RecipePress::Container;
    const RecipePanelContext at{book, screen, c.items, c.server_hud.item_tags, p.width, p.height, p.x, p.y,
                                gui_ticks(c.gui, at_nanos)};
    const RecipeBookClick click = recipe_book_click(book, c.gui.recipe_book_ui, c.screens.recipe_picks, at, button == 1,
                                                    c.input.shift_held);
    switch (click.kind) {
        // At a width of 378 an unhandled press stops here; at 379 it goes on to the container.
        case RecipeBookClickKind::NotHandled: return p.width < 379 ? RecipePress::Taken : RecipePress::Container;
        case RecipeBookClickKind::Handled: return RecipePress::Taken;
        // This case and PlaceRecipe leave the switch to reach the shared click sound below, which
        // the two cases above return without playing.
        case RecipeBookClickKind::FilterToggled:
            send_book_settings(c, *type);
            break;
        case RecipeBookClickKind::PlaceRecipe:
            if (ConnWriter* writer = play_writer(c))
                (void)send_place_recipe(*writer, screen.container_id, click.display_id, click.make_all);
            break;
    }
    sound_play_click(c.sounds);
    return RecipePress::Taken;
}

}  // namespace

// Offers the press to the lectern's book, the recipe book, the trade list and then the slots, and
// the first to take it ends the search. Only the lectern branch can return Close.
ContainerClose container_press(const ContainerContext& c, uint32_t width, uint32_t height, uint8_t button,
                               uint64_t at_nanos) {
    if (!c.screens.container) return ContainerClose::Stay;
    ContainerScreen& screen = *c.screens.container;
    const GuiPointer p = gui_pointer(c, width, height);
    if (screen.menu_type == kMenuLectern) {
        // The book has no slots to click.
        return button == 0 ? book_press(c, screen, p) : ContainerClose::Stay;
    }
    if (recipe_book_press(c, screen, p, button, at_nanos) == RecipePress::Taken) return ContainerClose::Stay;
    if (screen.menu_type == kMenuVillager && button == 0 && merchant_press(c, screen, p)) return ContainerClose::Stay;
    const std::optional<size_t> slot = slot_under_pointer(c, p);
    // This runs before the click is worked out, so a press that merely begins a drag also clears
    // the picks.
    if (slot && recipe_book_type_of_menu(screen.menu_type) && recipe_ghost_slot(screen.menu_type, *slot)) {
        // The player fills the grid by hand now.
        c.screens.recipe_picks.ghost.reset();
        c.screens.recipe_picks.last_placed.reset();
    }
    const bool outside = container_click_outside(screen, p.width, p.height, p.x, p.y);
    bool shift = c.input.shift_held;
    ItemStack& carried = c.screens.carried;
    // Only a plain left or right press with a stack in hand over a slot can start a drag, and it
    // queues nothing until container_release. A double click goes on to be queued now, as do
    // presses with an empty hand, with shift, with the middle button or away from slots.
    if (slot && button <= 1 && !shift && !carried.empty) {
        if (!container_is_double_click(screen, *slot, button, at_nanos)) {
            // The release decides between a click and a spread over several slots.
            container_begin_drag(screen, button, *slot);
            return ContainerClose::Stay;
        }
        shift = false;
    }
    // Without a slot under the pointer the index passed is 0, which is not slot 0; the has_value
    // argument tells the two apart.
    queue(c, container_slot_click(screen, slot.has_value(), slot.value_or(0), outside, button, shift,
                                  c.game_mode == kCreativeMode, carried, container_max_stack_of(c.items), at_nanos));
    return ContainerClose::Stay;
}

// One drag may end in several clicks, queued in the order container_finish_drag gives them.
// Without a drag nothing happens and the result is false.
bool container_release(const ContainerContext& c, uint64_t at_nanos) {
    if (!c.screens.container || !c.screens.container->drag) return false;
    for (ContainerClick& click : container_finish_drag(*c.screens.container, c.screens.carried,
                                                       c.game_mode == kCreativeMode, container_max_stack_of(c.items),
                                                       at_nanos))
        queue(c, std::move(click));
    return true;
}

void container_mouse_move(const ContainerContext& c, uint32_t width, uint32_t height) {
    if (!c.screens.container) return;
    c.gui.mouse_x = c.input.mouse_x;
    c.gui.mouse_y = c.input.mouse_y;
    ContainerScreen& screen = *c.screens.container;
    // The scroller follows the pointer's height alone, so it keeps moving when the pointer slips
    // sideways off it.
    if (screen.scroller_dragging) merchant_scroll_drag(screen, panel_point(screen, gui_pointer(c, width, height)).y);
    if (!c.screens.container->drag) return;
    // Moving over a gap between slots adds nothing and leaves the drag running.
    if (const std::optional<size_t> slot = slot_under_pointer(c, gui_pointer(c, width, height)))
        container_drag_add_slot(*c.screens.container, *slot, c.screens.carried);
}

ContainerClose container_key(const ContainerContext& c, uint32_t width, uint32_t height, uint32_t virtual_key) {
    if (!c.screens.container) return ContainerClose::Stay;
    ContainerScreen& screen = *c.screens.container;
    RecipeBookUi& book_ui = c.gui.recipe_book_ui;
    // With the search focused, E, F, Q and the digits must not close the screen or move items, so
    // every key but Escape stops here. The letters themselves arrive through container_char.
    if (book_ui.search_focused && virtual_key != kVkEscape) {
        // The search field has the keyboard; only Backspace edits.
        if (virtual_key == kVkBackspace) recipe_book_backspace(book_ui);
        return ContainerClose::Stay;
    }
    // On a lectern E does not close the screen; it falls through to the slot keys, none of which
    // it matches.
    if (virtual_key == kVkEscape || (virtual_key == kVkE && screen.menu_type != kMenuLectern))
        return ContainerClose::Close;
    const std::optional<size_t> slot = slot_under_pointer(c, gui_pointer(c, width, height));
    if (!slot) return ContainerClose::Stay;
    // The keys 1 to 9 become hotbar indices 0 to 8: key code 49 gives 0 and 57 gives 8.
    if (virtual_key >= kVkDigit1 && virtual_key <= kVkDigit9) {
        queue(c, container_hotbar_swap(screen, *slot, static_cast<uint8_t>(virtual_key - kVkDigit1), c.screens.carried));
    } else if (virtual_key == kVkF) {
        queue(c, container_hotbar_swap(screen, *slot, kOffhandSwapButton, c.screens.carried));
    } else if (virtual_key == kVkQ) {
        queue(c, container_drop_hovered(screen, *slot, c.input.ctrl_held, c.screens.carried));
    }
    return ContainerClose::Stay;
}

// The container is tested along with the focus, so a focus flag still set after the screen has
// gone takes no text.
bool container_char(GuiState& gui, const WorldScreens& screens, char32_t typed) {
    if (!screens.container || !gui.recipe_book_ui.search_focused) return false;
    recipe_book_type_char(gui.recipe_book_ui, typed);
    return true;
}

bool container_left_release(WorldScreens& screens) {
    if (!screens.container || !screens.container->scroller_dragging) return false;
    screens.container->scroller_dragging = false;
    return true;
}

void container_wheel(WorldScreens& screens, float notches) {
    // NaN and infinity are turned away because they have no integer value to convert to.
    if (!screens.container || screens.container->menu_type != kMenuVillager || !std::isfinite(notches)) return;
    // The clamp keeps the number within int32_t for the cast below. A turn of 0.5 rounds to 1, one
    // of 0.4 to 0.
    const float whole = std::round(std::clamp(notches, -1e6f, 1e6f));
    merchant_scroll_wheel(*screens.container, static_cast<int32_t>(whole));
}
