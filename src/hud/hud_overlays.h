// The overlays the HUD draws between the status bars and the screens: the server's boss
// bars and scoreboard sidebar, the player list while Tab is held, and the F3+F4
// game-mode switcher. The game thread builds their views; these only draw them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/item_table.h"
#include "hud/gui_state.h"
#include "hud/hud_frame.h"
#include "hud/world_screens.h"
#include "ui/draw_list.h"

// One slot of the game-mode switcher.
struct SwitcherSlot {
    const char* key;       // translation key of the mode's name
    const char* fallback;  // the name without a language table
    uint8_t mode;
    const char* icon_item;
};
inline constexpr std::array<SwitcherSlot, 4> kSwitcherSlots = {{
    {"gameMode.creative", "Creative Mode", 1, "grass_block"},
    {"gameMode.survival", "Survival Mode", 0, "iron_sword"},
    {"gameMode.adventure", "Adventure Mode", 2, "buried_treasure_map"},
    {"gameMode.spectator", "Spectator Mode", 3, "ender_eye"},
}};

// The boss bars from the top down; stops before the bar that would start at or below
// a third of the frame's height.
// The dragon fight's extras go under the first pink bar.
void hud_draw_boss_bars(const ServerHud& server, const DragonBarView& dragon_bar, UiDrawList& list,
                        const HudFrame& frame);
// The sidebar on the right edge, vertically centred; nothing without a title.
void hud_draw_sidebar(const ServerHud& server, UiDrawList& list, const HudFrame& frame);
// The player list with its header and footer, at most 80 players in up to 20 rows a
// column; only while shown and no screen lies over the HUD.
void hud_draw_player_list(const GuiState& state, const ServerHud& server, const WorldScreens& screens, UiDrawList& list,
                          const HudFrame& frame);
// The four game-mode slots with the hovered mode's name and the F4 hint, while open.
void hud_draw_gamemode_switcher(const GuiState& state, UiDrawList& list, const ItemTable& items,
                                const HudFrame& frame);

// The sprite of a player's latency: "icon/ping_unknown" below 0, else "icon/ping_5"
// to "icon/ping_1" from under 150 ms to 1000 ms and more.
const char* player_list_ping_sprite(int32_t latency);

// The switcher's mouse test, with the frame and the mouse in GUI units. The first
// position after opening is only recorded; a later one inside a slot's box hovers it.
void gamemode_switcher_hover(GuiState& state, float width, float height, float mouse_x, float mouse_y);
