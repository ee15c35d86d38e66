/*
 * Passes the server's container messages on to the HUD's container functions and adds what a
 * screen change needs around them. Messages about contents only update records, while opening and
 * closing also move the pointer between the slots and the game. Items, titles and offers are moved
 * out of a message, so each message can be applied only once. The server is told of a close when
 * the player closes a window or when a menu can't be shown, not when the close came from the
 * server.
 */
#include "client/container_apply.h"

#include <string>

#include "client/connection.h"
#include "client/game_log.h"
#include "client/game_state.h"
#include "client/session_contexts.h"
#include "foundation/lang.h"
#include "hud/container_events.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"

namespace {

// A screen over the game closes the other overlays, lets go of the keys held for the
// world and frees the pointer for the slots.
void screen_opened(const ScreenRecords& screen) {
    // Only the flag is cleared; a half-typed line stays in the chat's input.
    screen.process.gui.chat.open = false;
    screen.screens.creative_open = false;
    screen.process.input.held_keys.fill(false);
    game_grab_mouse(screen.process, false);
}

// Without a play sender the close is dropped silently, and the callers go on with their local
// changes.
void send_close(const ScreenRecords& screen, int32_t window_id) {
    if (screen.play_sender) (void)send_close_container(play_sender_of(*screen.play_sender), window_id);
}

}  // namespace

void apply_session_message(ServerHud& hud, WorldScreens& screens, GameMessage::ContainerContent& content) {
    container_apply_content(hud, screens, content.window_id, content.state_id, std::move(content.items),
                            std::move(content.cursor));
}

void apply_session_message(ServerHud& hud, WorldScreens& screens, GameMessage::ContainerSlot& slot) {
    container_apply_slot(hud, screens, slot.window_id, slot.state_id, slot.slot, std::move(slot.item));
}

// This message names no window or state id, unlike the container slot above.
void apply_session_message(ServerHud& hud, WorldScreens& screens, GameMessage::InventorySlot& slot) {
    container_apply_inventory_slot(hud, screens, slot.slot, std::move(slot.item));
}

void apply_session_message(const ScreenRecords& screen, GameMessage::OpenContainer& open) {
    if (!container_open_server(screen.screens, open.window_id, open.menu_type, std::move(open.title))) {
        game_log_line("Venster van soort " + std::to_string(open.menu_type) + " wordt nog niet ondersteund");
        // The server would otherwise think the menu open and keep its items locked in it.
        send_close(screen, open.window_id);
        // Returns before screen_opened, so a refused menu leaves the chat, the held keys and the
        // pointer as they were.
        return;
    }
    screen_opened(screen);
}

void apply_session_message(const ScreenRecords& screen, GameMessage::CloseContainer& close) {
    // When no screen was closed, the mouse is left alone; grabbing it here could take the pointer
    // from another open screen.
    if (!container_apply_close(screen.screens, close.window_id)) return;
    game_grab_mouse(screen.process, true);
}

void apply_session_message(WorldScreens& screens, GameMessage::ContainerProperty& property) {
    container_apply_data(screens, property.window_id, property.property, property.value);
}

void apply_session_message(WorldScreens& screens, GameMessage::CursorItem& cursor) {
    // Replaces the carried item outright, without checking a window.
    screens.carried = std::move(cursor.item);
}

void apply_session_message(WorldScreens& screens, GameMessage::MerchantOffers& offers) {
    container_apply_offers(screens, offers.window_id, std::move(offers.offers), offers.level, offers.experience,
                           offers.show_progress, offers.can_restock);
}

void apply_session_message(const ScreenRecords& screen, GameMessage::OpenBook& book) {
    container_open_book(screen.hud, screen.screens, book.hand);
    screen_opened(screen);
}

void container_open_player_inventory(const ScreenRecords& screen) {
    // The English word is the fallback when the language has no text for the title.
    container_open_inventory(screen.hud, screen.screens, lang_lookup("container.crafting").value_or("Crafting"));
    screen_opened(screen);
}

void container_close_from_player(const ScreenRecords& screen) {
    // With no container open, the pointer must not be grabbed and nothing is sent.
    if (!screen.screens.container) return;
    screen.process.gui.recipe_book_ui.search_focused = false;
    // Only a screen that yields a window id is reported to the server; the mouse returns to the
    // game either way.
    if (const std::optional<int32_t> window = container_close_by_player(screen.screens)) send_close(screen, *window);
    game_grab_mouse(screen.process, true);
}
