// What the run keeps of the addons: which are on, their settings and files, the pages
// over the world, the HUD's layout and its durability watch, the minimap's tiles, the
// waypoints with the world map, and the toggles of sprint and sneak. The game owns one
// and hands it (or a part of it) to the addons' hooks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "addons/addon_catalogue.h"
#include "addons/addon_settings.h"
#include "addons/addon_settings_page.h"
#include "addons/hud_editor.h"
#include "addons/hud_elements.h"
#include "addons/hud_layout.h"
#include "addons/minimap_page.h"
#include "addons/minimap_tiles.h"
#include "addons/modmenu.h"
#include "addons/screenshot_gallery.h"
#include "addons/screenshot_save.h"
#include "addons/waypoints_editor.h"
#include "addons/waypoints_store.h"
#include "addons/worldmap_store.h"
#include "addons/worldmap_view.h"

struct AddonPages {
    ModMenu mod_menu;
    AddonSettingsPage settings_page;
    bool rules_page_open = false;
    ScreenshotGallery gallery;
    MinimapPageState minimap_page;
    HudEditor hud_editor;
    uint32_t receiver_id = 0;  // 0: not pushed
};

struct DurabilityWatch {
    bool warned = false;
    uint32_t warned_item = 0;
    uint8_t warned_slot = 0;
    std::optional<uint64_t> last_attempt;  // monotonic nanoseconds of the last replacement attempt
};

struct HudAddon {
    HudLayout layout = hud_layout_default();
    std::string file = std::string(kHudFileName);
    HudFrameInputs inputs;  // this frame's
    bool visible = false;   // the elements may show this frame
    DurabilityWatch durability;
    std::optional<std::string> durability_warning;  // this frame's
};

inline constexpr uint64_t kWorldMapSaveNanos = 30'000'000'000;
inline constexpr uint32_t kWorldMapExitWaitMs = 10'000;

struct WaypointsAddon {
    Waypoints waypoints;
    WaypointEditor editor;
    bool list_open = false;
    WorldMap map;
    WorldMapView map_view;
    std::string dimension;  // as the server named it at the last join or respawn
    std::string world_key;  // this frame's
    uint64_t map_saved_at = 0;  // 0: not yet this run
    bool map_texture_stale = false;  // a new map image waits for its upload
    uint32_t receiver_id = 0;   // 0: not pushed
    // B and M work only while these are set: their addons on, the player spawned.
    bool waypoints_active = false;
    bool worldmap_active = false;
};

// The files it reads and writes lie in the working folder; tests point them elsewhere.
struct AddonState {
    AddonSet enabled = addons_default_set();
    AddonSettings settings;
    AddonPages pages;
    std::string enabled_file = std::string(kAddonsFileName);
    std::string settings_file = std::string(kAddonSettingsFileName);
    Minimap minimap;
    std::string minimap_file = std::string(kMinimapFileName);
    // The minimap's image waits for its upload into the interface's map texture, which
    // the world map and the gallery borrow while they show.
    bool minimap_texture_stale = false;
    bool sprint_toggled = false, sneak_toggled = false;
    // Where the screenshot writers leave their results for the chat; made at the start.
    std::shared_ptr<ScreenshotMessages> screenshot_messages;
    HudAddon hud;
    bool minimap_page_requested = false;  // the HUD editor's link to the minimap's page
    WaypointsAddon waypoints;
};

bool addon_pages_open(const AddonPages& pages);

// Reads the files of the addons, their settings, the minimap's, the HUD's layout and
// the waypoints (start-up).
void addons_start(AddonState& addons);
