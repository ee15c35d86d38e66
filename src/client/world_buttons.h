// The mouse buttons and the wheel when they act on the world: attacking and mining
// with the left button, using blocks, items and entities with the right one, picking
// a block with the middle one in creative, and the hotbar or the zoom with the wheel.
// The event routing calls these once no page, screen or menu has taken the event.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "client/world_input_contexts.h"
#include "world/block_lookup.h"
#include "world/mining.h"
#include "world/raycast.h"

struct GameState;
struct ItemTable;
struct ServerHud;

// The event routing's two entries that need the whole game: a left press while the
// mouse is free grabs it and does nothing else; the addons' wheel hooks (the zoom)
// may take the wheel before the hotbar does.
void world_left_press(GameState& game, uint64_t now_nanos);
void world_wheel(GameState& game, float notches);

// The buttons over the interaction's records alone: the left press once the mouse is
// grabbed, the wheel on the hotbar only.
void world_left_press(const WorldInteraction& act, uint64_t now_nanos);
void world_left_release(const WorldInteraction& act);
void world_right_press(const WorldInteraction& act, uint64_t now_nanos);
void world_right_release(const WorldInteraction& act);
void world_middle_press(const WorldInteraction& act);
void world_wheel(const WorldInteraction& act, float notches);

// Shared with the tick, which mines and repeats the use with its own ray.

// The ray from the player's eyes as the last frame kept them, along the player's
// angles; creative widens the reach.
CrosshairTarget game_crosshair_target(const WorldInteraction& act, bool creative);
// The selected hotbar stack as mining compares it, and its item's name (none for an
// empty slot or an id beyond the item table).
HeldItem game_main_hand_item(const ServerHud& hud);
std::optional<std::string_view> game_held_item_name(const ServerHud& hud, const ItemTable* items);
// What the break progress depends on besides the cell, over the given view of the world.
MiningContext game_mining_context(const WorldInteraction& act, const BlockLookup& world);
// The arm-swing packet, when a connection is in the play phase.
void game_send_arm_swing(const WorldInteraction& act);
// The right click on a target without its click bookkeeping: the use rules, the
// packets, the block's own sound and the place-sound window.
void world_use_target(const WorldInteraction& act, const CrosshairTarget& target);
