// The server's container news on the game thread, and the screen's opening and closing
// as the game sees them: an opened screen takes the keyboard and frees the pointer,
// a closed one gives the pointer back to the camera.
#pragma once

#include "client/game_message.h"

struct GameState;

void apply_session_message(GameState& game, GameMessage::ContainerContent& message);
void apply_session_message(GameState& game, GameMessage::ContainerSlot& message);
void apply_session_message(GameState& game, GameMessage::InventorySlot& message);
void apply_session_message(GameState& game, GameMessage::OpenContainer& message);
void apply_session_message(GameState& game, GameMessage::CloseContainer& message);
void apply_session_message(GameState& game, GameMessage::ContainerProperty& message);
void apply_session_message(GameState& game, GameMessage::CursorItem& message);
void apply_session_message(GameState& game, GameMessage::MerchantOffers& message);
void apply_session_message(GameState& game, GameMessage::OpenBook& message);

// The inventory key in survival and adventure: the player's own inventory screen.
void container_open_player_inventory(GameState& game);
// Escape or E: the screen closes, the server hears of its own windows.
void container_close_from_player(GameState& game);
