// The open creative inventory over the dimmed world: the tabs, the panel of the
// selected tab, the search text with its cursor, the scroller, the title, the grid or
// the player's slots with the hovered slot's highlight, the stack on the pointer and
// the tooltips. Rebuilt into the draw list every frame.
#pragma once

#include "gamedata/item_table.h"
#include "hud/creative_screen.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"
#include "ui/draw_list.h"

// The panel's corner in a GUI of gui_width x gui_height units.
struct CreativePanelCorner {
    float left = 0, top = 0;
};
CreativePanelCorner creative_panel_corner(float gui_width, float gui_height);

// Draws nothing unless the creative inventory is open; its inventory tab asks for the
// player preview. The GUI size in units, the window size in pixels (for the tooltips)
// and the GUI clock in seconds (the cursor's blink).
void creative_screen_draw(GuiState& state, const ServerHud& server, const WorldScreens& screens, UiDrawList& list,
                          const ItemTable& items,
                          float scale, float gui_width, float gui_height, float window_width, float window_height,
                          double seconds);
