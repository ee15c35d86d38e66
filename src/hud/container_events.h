// The server's container news applied to the interface: contents and single slots
// (window 0 is the player's own inventory, whatever screen is open), data values, a
// villager's trades, opening and closing; and the player's own openings and closings.
// News for a window that is not open changes no screen. The inventory is the
// connection's (ServerHud), the screens the world's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hud/server_hud.h"
#include "hud/world_screens.h"
#include "net/play_types.h"

// A whole window's contents with the carried stack.
void container_apply_content(ServerHud& hud, WorldScreens& screens, int32_t window_id, int32_t state_id,
                             std::vector<ItemStack> items, ItemStack carried);
void container_apply_slot(ServerHud& hud, WorldScreens& screens, int32_t window_id, int32_t state_id, int16_t slot,
                          ItemStack stack);
// An index of the player's inventory (0-8 hotbar, 9-35 main, 36-39 armour from the
// feet, 40 off hand) as the inventory window's slot.
std::optional<size_t> window_slot_of_inventory_index(int32_t index);
void container_apply_inventory_slot(ServerHud& hud, WorldScreens& screens, int32_t index, ItemStack stack);
void container_apply_data(WorldScreens& screens, int32_t window_id, int16_t property, int16_t value);
void container_apply_offers(WorldScreens& screens, int32_t window_id, std::vector<MerchantOffer> offers,
                            int32_t level, int32_t experience, bool show_progress, bool can_restock);

// A server's screen replaces the open one; false for a menu type without a screen,
// which then stays closed.
bool container_open_server(WorldScreens& screens, int32_t window_id, int32_t menu_type, std::string title);
// The player's own inventory, filled from the inventory.
void container_open_inventory(const ServerHud& hud, WorldScreens& screens, std::string title);
// A book read from the hand (1 the off hand), shown as a lectern page.
void container_open_book(const ServerHud& hud, WorldScreens& screens, int32_t hand);
// The server's close: true when it closed the open screen.
bool container_apply_close(WorldScreens& screens, int32_t window_id);
// The player's close (Escape, E): drops the screen and the carried stack; gives the
// window id the server must be told about (none for the client's own book).
std::optional<int32_t> container_close_by_player(WorldScreens& screens);

// After a frame's clicks the inventory follows the screen's guess: a server screen's
// player rows, or the whole inventory screen.
void container_refresh_inventory(ServerHud& hud, const WorldScreens& screens);
