// The addons in the game: which are on, their settings, the server's rules, and the
// pages over the world (mod menu, an addon's settings page, the rules page). The pages
// take the window's events through one receiver, pushed when the first page opens and
// popped when the last one closes.
#pragma once

#include <cstdint>
#include <string>

#include "addons/addon_state.h"
#include "client/addon_hud.h"
#include "client/addon_waypoints.h"

struct FrameState;
struct GameState;
struct UiDrawList;
struct WindowEvent;

// Reads both files (start-up).
void addons_start(AddonState& addons);

// Asks the game's state with its rules.
bool game_addon_active(const GameState& game, uint8_t addon_index);

// Right Shift: opens or closes the mod menu when the game allows; true when it did.
bool addon_right_shift(GameState& game);
void addon_pages_mouse_move(GameState& game, float width, float height);
// The pages over the interface, the notice under them.
void addon_pages_draw(GameState& game, UiDrawList& list, float width, float height);
// The server text of the mod menu and the rules page.
std::string addon_server_text(const GameState& game);
// The one setting the server locks: "durability.replace" while it switches autoreplace off.
std::string_view addon_locked_setting(const GameState& game);
// Opens the mod menu (releasing the mouse) or, with false, closes every page.
void addon_mod_menu_open(GameState& game);
// What a page does with the events it has no use for: it takes them all but the
// middle button (the game's pick block), and a released left button ends the attack.
Routed addon_page_other_event(GameState& game, const WindowEvent& event);

// A page closed itself: back to the game when no other page is open.
void addon_pages_closed(GameState& game);

// Window focus lost: the HUD editor closes and saves.
void addon_pages_focus_lost(GameState& game);
