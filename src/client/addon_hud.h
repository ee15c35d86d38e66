// The addon HUD in the running game: the layout read at start-up and written after every
// change the editor makes, the inputs gathered once a frame, the elements and the editor
// drawn into the interface, the editor's events, and the durability watch that warns
// before the held tool breaks and swaps in an equal one from the inventory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "addons/addon_state.h"

struct FrameState;
struct GameState;
struct UiDrawList;
struct WindowEvent;
enum class Routed : uint8_t;

void addon_hud_start(HudAddon& hud);
void addon_hud_save(const GameState& game);

// Once a frame before the interface is built: the durability watch, then the inputs of
// the elements.
void addon_hud_frame(GameState& game, float fps, uint64_t now_nanos);

// Inside the interface rebuild, over the game's HUD: the editor's grid, the elements,
// the editor, and the durability warning above the hotbar.
void addon_hud_draw(GameState& game, UiDrawList& list, float width, float height);

// The editor opened from the mod menu (selection kept) or the minimap page (the map
// selected).
void addon_hud_open_editor(GameState& game, bool select_minimap);
// The editor's share of the window's events while it is open; it takes them all.
Routed addon_hud_editor_event(FrameState& state, GameState& game, const WindowEvent& event);
void addon_hud_editor_mouse_move(GameState& game, float width, float height);
// Closes an open editor and saves; true when it was open.
bool addon_hud_focus_lost(GameState& game);

// Whether the game's durability step warns this frame (the text, for the HUD), with the
// pling and the replacement swap as side effects.
void durability_frame_step(GameState& game, uint64_t now_nanos);
