// The game's side of the frame's interface and sound steps: each step's record made
// from the game's state, so the steps read only what they name.
#pragma once

#include <optional>

#include "client/interface_frame.h"
#include "client/sound_system.h"
#include "client/stats_overlay.h"

struct GameState;

InterfaceSync interface_sync_of(GameState& game);
StatsOverlayGame stats_overlay_game_of(const GameState& game);
// None while the title menu shows (no connection has a world yet).
std::optional<SoundWorld> sound_world_of(const GameState& game);
