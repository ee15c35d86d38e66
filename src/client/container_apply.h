// The server's container news on the game thread, and the screen's opening and closing
// as the game sees them: an opened screen takes the keyboard and frees the pointer,
// a closed one gives the pointer back to the camera.
#pragma once

#include "client/game_message.h"

struct GameState;
struct ScreenRecords;
struct ServerHud;
struct WorldScreens;

void apply_session_message(ServerHud& hud, WorldScreens& screens, GameMessage::ContainerContent& message);
void apply_session_message(ServerHud& hud, WorldScreens& screens, GameMessage::ContainerSlot& message);
void apply_session_message(ServerHud& hud, WorldScreens& screens, GameMessage::InventorySlot& message);
void apply_session_message(const ScreenRecords& screen, GameMessage::OpenContainer& message);
void apply_session_message(const ScreenRecords& screen, GameMessage::CloseContainer& message);
void apply_session_message(WorldScreens& screens, GameMessage::ContainerProperty& message);
void apply_session_message(WorldScreens& screens, GameMessage::CursorItem& message);
void apply_session_message(WorldScreens& screens, GameMessage::MerchantOffers& message);
void apply_session_message(const ScreenRecords& screen, GameMessage::OpenBook& message);

// The inventory key in survival and adventure: the player's own inventory screen.
void container_open_player_inventory(const ScreenRecords& screen);
// Escape or E: the screen closes, the server hears of its own windows.
void container_close_from_player(const ScreenRecords& screen);
