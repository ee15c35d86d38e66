#include "client/container_apply.h"

#include <string>

#include "client/connection.h"
#include "client/game_log.h"
#include "client/game_state.h"
#include "foundation/lang.h"
#include "hud/container_events.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"

namespace {

// A screen over the game closes the other overlays, lets go of the keys held for the
// world and frees the pointer for the slots.
void screen_opened(GameState& game) {
    game.gui.chat.open = false;
    game.screens->creative_open = false;
    game.input.held_keys.fill(false);
    game_grab_mouse(game, false);
}

void send_close(GameState& game, int32_t window_id) {
    if (game.play_sender) (void)send_close_container(play_sender_of(*game.play_sender), window_id);
}

}  // namespace

void apply_session_message(GameState& game, GameMessage::ContainerContent& content) {
    container_apply_content(*game.server_hud, *game.screens, content.window_id, content.state_id, std::move(content.items),
                            std::move(content.cursor));
}

void apply_session_message(GameState& game, GameMessage::ContainerSlot& slot) {
    container_apply_slot(*game.server_hud, *game.screens, slot.window_id, slot.state_id, slot.slot, std::move(slot.item));
}

void apply_session_message(GameState& game, GameMessage::InventorySlot& slot) {
    container_apply_inventory_slot(*game.server_hud, *game.screens, slot.slot, std::move(slot.item));
}

void apply_session_message(GameState& game, GameMessage::OpenContainer& open) {
    if (!container_open_server(*game.screens, open.window_id, open.menu_type, std::move(open.title))) {
        game_log_line("Venster van soort " + std::to_string(open.menu_type) + " wordt nog niet ondersteund");
        // The server would otherwise think the menu open and keep its items locked in it.
        send_close(game, open.window_id);
        return;
    }
    screen_opened(game);
}

void apply_session_message(GameState& game, GameMessage::CloseContainer& close) {
    if (!container_apply_close(*game.screens, close.window_id)) return;
    game_grab_mouse(game, true);
}

void apply_session_message(GameState& game, GameMessage::ContainerProperty& property) {
    container_apply_data(*game.screens, property.window_id, property.property, property.value);
}

void apply_session_message(GameState& game, GameMessage::CursorItem& cursor) {
    game.screens->carried = std::move(cursor.item);
}

void apply_session_message(GameState& game, GameMessage::MerchantOffers& offers) {
    container_apply_offers(*game.screens, offers.window_id, std::move(offers.offers), offers.level, offers.experience,
                           offers.show_progress, offers.can_restock);
}

void apply_session_message(GameState& game, GameMessage::OpenBook& book) {
    container_open_book(*game.server_hud, *game.screens, book.hand);
    screen_opened(game);
}

void container_open_player_inventory(GameState& game) {
    container_open_inventory(*game.server_hud, *game.screens, lang_lookup("container.crafting").value_or("Crafting"));
    screen_opened(game);
}

void container_close_from_player(GameState& game) {
    if (!game.screens->container) return;
    game.gui.recipe_book_ui.search_focused = false;
    if (const std::optional<int32_t> window = container_close_by_player(*game.screens)) send_close(game, *window);
    game_grab_mouse(game, true);
}
