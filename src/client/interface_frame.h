// The in-world interface of one frame: what the HUD reads from the game is copied into
// the interface state, and the main list is built again from it every frame (the HUD
// with the open chat and the debug overlay costs well under a third of a millisecond),
// so no change anywhere has to remember to ask for it. The GL side (item icons, upload,
// drawing) stays with the caller, so the drawing runs in tests without a context.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "hud/debug_overlay.h"
#include "hud/gui_state.h"
#include "menu/in_game_menu.h"
#include "menu/options.h"
#include "ui/draw_list.h"

struct BossBarEntry;
struct CameraFrame;
struct EntityStore;
struct GameState;
struct InputState;
struct PlayerState;
struct Scoreboard;
struct ServerHud;
struct WorldScreens;

struct InterfaceRebuild {
    uint64_t rebuilds = 0;  // how many times the main list was built
};

// What the interface state copies each frame: from the run the interface, the view, the
// menu and the pointer; from the connection what the HUD shows of the server, the game
// mode, the boss bars and the scoreboard; from the world the player, its entities and
// the open screens.
struct InterfaceSync {
    GuiState& gui;
    bool third_person = false;
    const InGameMenu& menu;
    const InputState& input;
    bool mouse_grabbed = false;
    ServerHud& hud;
    uint8_t game_mode = 0;
    std::vector<BossBarEntry>& boss_bars;
    const Scoreboard& scoreboard;
    const PlayerState& player;
    const EntityStore& entities;
    bool spawned = false;
    WorldScreens& screens;
};

// Copies the game mode, the air, the eyes under water, the view and the open pages into
// the interface state. The boss bars ease by the frame's delta (seconds), and the player
// list's rows follow the player-info entries while Tab is held in the world.
void interface_frame_sync(const InterfaceSync& sync, float frame_delta);

// The debug axes follow the camera while the debug overlay shows and are gone when it
// does not.
void interface_frame_debug_axes(GuiState& gui, const CameraFrame& camera, bool overlay_shown);

// Draws the HUD (with the debug overlay's lines, when given), the in-game menu over it
// and the addons' layers into the list, and counts the build.
void interface_frame_rebuild(GameState& game, const GameOptions& options, InterfaceRebuild& rebuild, UiDrawList& list,
                             uint32_t width, uint32_t height, Instant now, std::span<const DebugLine> debug_lines = {});
