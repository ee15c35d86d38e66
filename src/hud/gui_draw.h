// The in-game interface of one frame: the hotbar, the status bars, the effect icons,
// the held item's name, the sleep overlay, the action bar and the titles, drawn into the
// main list; and the crosshair, drawn into its own inverting layer.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "gamedata/item_table.h"
#include "hud/debug_overlay.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"
#include "ui/draw_list.h"

// What the game adds to the HUD of its own (the movable HUD elements): drawn after the
// HUD and its screens but before the chat, so an open chat's input line and its
// suggestions always lie on top of them.
using GuiUnderChat = std::function<void(UiDrawList&)>;

// Empties the list and draws the interface for a window of width x height pixels, from
// the run's interface state, the server's news and the world's screens. Of them it
// changes only the shown health and the held item's name. The debug lines
// are given only while the debug overlay shows.
void gui_draw(GuiState& state, ServerHud& server, WorldScreens& screens, UiDrawList& list, const ItemTable& items,
              uint32_t width, uint32_t height, Instant now, std::span<const DebugLine> debug_lines = {},
              const GuiUnderChat& under_chat = {});

// Empties the layer and draws the crosshair in its middle, unless a screen, spectating,
// the third-person view or the debug axes hide it.
void hud_draw_vanilla_crosshair(const GuiState& state, uint8_t game_mode, const WorldScreens& screens, UiDrawList& layer,
                                uint32_t width, uint32_t height);
