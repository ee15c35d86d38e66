// The open container screen over the dimmed world: its panel, the furnace and brewing
// progress, the title and the "Inventory" label, every slot's stack with the hovered
// slot's highlight and a drag's preview, the stack on the pointer and the hovered
// stack's tooltip. Rebuilt into the draw list every frame.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "gamedata/item_table.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"
#include "ui/draw_list.h"

// The furnace flame's height and the arrow's width from the data values; none (or 0)
// where nothing is drawn.
std::optional<int32_t> furnace_flame_height(std::span<const int32_t> data);
int32_t furnace_arrow_width(std::span<const int32_t> data);

struct BrewingProgress {
    int32_t fuel = 0;    // width of the fuel bar, 0 for none
    int32_t arrow = 0;   // height of the brewing arrow, 0 for none
    int32_t bubbles = 0; // height of the bubbles, 0 for none
};
BrewingProgress brewing_progress(std::span<const int32_t> data);

// The player inventory's request for the player's model, in frame pixels; the look
// angles turn it towards the mouse (GUI pixels).
PlayerPreview inventory_player_preview(float left, float top, float scale, float mouse_x, float mouse_y);

// Draws nothing without a screen. The player inventory asks for the player preview.
// scale is the GUI scale, gui_width and gui_height the GUI size; the window size in
// pixels keeps the tooltip inside; ticks (the GUI clock) cycle the recipe book's and
// the ghost recipe's alternatives.
void container_screen_draw(GuiState& state, const ServerHud& server, WorldScreens& screens, UiDrawList& list,
                           const ItemTable& items,
                           float scale, float gui_width, float gui_height, float window_width, float window_height,
                           float ticks = 0);
