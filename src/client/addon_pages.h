// The addons in the game: which are on, their settings, the server's rules, and the
// pages over the world (mod menu, an addon's settings page, the rules page). The pages
// take the window's events through one receiver, pushed when the first page opens and
// popped when the last one closes.
#pragma once

#include <cstdint>
#include <string>

#include "addons/addon_catalogue.h"
#include "addons/addon_settings.h"
#include "addons/addon_settings_page.h"
#include "addons/hud_editor.h"
#include "addons/minimap_page.h"
#include "addons/minimap_tiles.h"
#include "addons/modmenu.h"
#include "addons/screenshot_gallery.h"
#include "addons/screenshot_save.h"
#include "client/addon_hud.h"
#include "client/addon_waypoints.h"

struct FrameState;
struct GameState;
struct UiDrawList;
struct WindowEvent;

struct AddonPages {
    ModMenu mod_menu;
    AddonSettingsPage settings_page;
    bool rules_page_open = false;
    ScreenshotGallery gallery;
    MinimapPageState minimap_page;
    HudEditor hud_editor;
    uint32_t receiver_id = 0;  // 0: not pushed
};

// What the run keeps of the addons, with the files it reads and writes (in the working
// folder; tests point them elsewhere).
struct AddonState {
    AddonSet enabled = addons_default_set();
    AddonSettings settings;
    AddonPages pages;
    std::string enabled_file = std::string(kAddonsFileName);
    std::string settings_file = std::string(kAddonSettingsFileName);
    Minimap minimap;
    std::string minimap_file = std::string(kMinimapFileName);
    bool sprint_toggled = false, sneak_toggled = false;
    // Where the screenshot writers leave their results for the chat; made at the start.
    std::shared_ptr<ScreenshotMessages> screenshot_messages;
    HudAddon hud;
    bool minimap_page_requested = false;  // the HUD editor's link to the minimap's page
    WaypointsAddon waypoints;
};

// Reads both files (start-up).
void addons_start(AddonState& addons);

bool addon_pages_open(const AddonPages& pages);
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
// The crosshair addon's crosshair replaces the standard one: in first person (free look
// not held), no screen, page or debug overlay open, not spectating.
bool addon_custom_crosshair_wanted(const GameState& game, bool debug_overlay_shown);
void addon_draw_custom_crosshair(const GameState& game, UiDrawList& layer, float width, float height);
// Opens the mod menu (releasing the mouse) or, with false, closes every page.
void addon_mod_menu_open(GameState& game);
// What a page does with the events it has no use for: it takes them all but the
// middle button (the game's pick block), and a released left button ends the attack.
Routed addon_page_other_event(GameState& game, const WindowEvent& event);

// A page closed itself: back to the game when no other page is open.
void addon_pages_closed(GameState& game);

// Window focus lost: the HUD editor closes and saves.
void addon_pages_focus_lost(GameState& game);
