// The open state of everything that lies over the world and takes the window's
// events before the game does: the addon pages and the in-game menu's page. The
// event routing reads these flags per event, so a page opened by one event receives
// the next one of the same frame.
#pragma once

#include <cstdint>

// The addon pages, all closed at start-up. The pages themselves come with the addons;
// until then nothing opens them, but the routing already gives them their place.
struct AddonPages {
    bool hud_editor_open = false;
    uint8_t hud_pressed_element = 255;  // 255: none
    bool waypoint_editor_open = false;
    bool waypoint_list_open = false;
    bool world_map_open = false;
    bool world_map_dragging = false;
    bool server_rules_open = false;
    uint8_t addon_settings_page = 255;  // addon index; 255: none
    bool gallery_open = false;
    bool minimap_page_open = false;
    bool mod_menu_open = false;
};

// The addon layers in the order they take events, 0 when none is open.
enum class AddonLayer : uint8_t {
    None = 0,
    HudEditor,
    WaypointEditor,
    WaypointList,
    WorldMap,
    ServerRules,
    AddonSettings,
    Gallery,
    MinimapSettings,
    ModMenu,
};

inline AddonLayer addon_layer_open(const AddonPages& p) {
    if (p.hud_editor_open) return AddonLayer::HudEditor;
    if (p.waypoint_editor_open) return AddonLayer::WaypointEditor;
    if (p.waypoint_list_open) return AddonLayer::WaypointList;
    if (p.world_map_open) return AddonLayer::WorldMap;
    if (p.server_rules_open) return AddonLayer::ServerRules;
    if (p.addon_settings_page != 255) return AddonLayer::AddonSettings;
    if (p.gallery_open) return AddonLayer::Gallery;
    if (p.minimap_page_open) return AddonLayer::MinimapSettings;
    if (p.mod_menu_open) return AddonLayer::ModMenu;
    return AddonLayer::None;
}

enum class InGamePage : uint8_t { None, GameMenu, Options, Video, Sound, Controls, DeathScreen, Disconnected };

// The in-game menu: which page is up, the slider the mouse holds and the list's scroll.
struct InGameMenu {
    InGamePage page = InGamePage::None;
    uint8_t held_slider = 255;  // 255: none
    int32_t scroll_offset = 0;
    bool options_from_title = false;  // the options page was opened from the title menu

    bool open() const { return page != InGamePage::None; }
};

// The game menu page as Escape and the loss of focus open it.
inline InGameMenu in_game_menu_game_page() { return InGameMenu{InGamePage::GameMenu, 255, 0, false}; }
