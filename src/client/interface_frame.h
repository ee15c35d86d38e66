// The in-world interface of one frame: what the HUD reads from the game is copied into
// the interface state, an animating interface marks itself dirty, and the main list is
// rebuilt only when something changed; a frame that changes nothing draws the lists of
// the last rebuild again. The GL side (item icons, upload, drawing) stays with the
// caller, so the decisions run in tests without a context.
#pragma once

#include <cstdint>
#include <span>

#include "hud/debug_overlay.h"
#include "hud/gui_state.h"
#include "menu/in_game_menu.h"
#include "menu/options.h"
#include "ui/draw_list.h"

struct GameState;

struct InterfaceRebuild {
    uint64_t rebuilds = 0;       // how many times the main list was built
    uint64_t last_rebuild = 0;   // instant of the last rebuild
    uint32_t width = 0, height = 0;  // the window the lists were built for
    bool was_animating = false;
};

// Copies the game mode, the air, the eyes under water, the view and the open pages into
// the interface state, and sets the game's ui_dirty while the interface animates (and
// once more in the frame its animation ends, so the last faded state is drawn) and while
// the death screen is younger than 1.2 s, so its buttons are drawn the moment they wake.
// The boss bars ease by the frame's delta (seconds), and the player list's rows follow
// the player-info entries while Tab is held in the world.
void interface_frame_sync(GameState& game, InterfaceRebuild& rebuild, Instant now, float frame_delta);

// The death screen's first 1.2 s, while its buttons are still to wake.
bool death_screen_waking(const InGameMenu& menu, Instant now);

// Whether this frame rebuilds the main list: the game's ui_dirty, or another window size.
bool interface_frame_wants_rebuild(const GameState& game, const InterfaceRebuild& rebuild, uint32_t width,
                                   uint32_t height);

// The debug axes follow the camera while the debug overlay shows and are gone when it
// does not; a change of either marks the interface dirty.
void interface_frame_debug_axes(GameState& game, bool overlay_shown);

// Draws the HUD (with the debug overlay's lines, when given) and over it the in-game
// menu into the list, clears ui_dirty and counts the rebuild.
void interface_frame_rebuild(GameState& game, const GameOptions& options, InterfaceRebuild& rebuild, UiDrawList& list,
                             uint32_t width, uint32_t height, Instant now, std::span<const DebugLine> debug_lines = {});
