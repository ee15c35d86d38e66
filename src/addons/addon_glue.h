// The steps the addons' hooks share across files: the pages open and close one another
// (the mod menu, an addon's settings, the HUD editor, the minimap page, the gallery, the
// waypoints' pages), and the HUD's minimap element draws the minimap. Each takes the
// context of the hook it runs in.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "addons/addon_hooks.h"
#include "addons/minimap_draw.h"
#include "addons/minimap_tiles.h"

struct UiDrawList;
struct UiRect;
struct WaypointsAddon;
struct WorldMapView;

// Opens the mod menu, setting the pointer free.
void addon_mod_menu_open(const AddonInputContext& c);
// A page closed itself: back to the game when no other page is open.
void addon_pages_closed(const AddonInputContext& c);
// What a page does with the events it has no use for: it takes them all but the
// middle button (the game's pick block), and a released left button ends the attack.
bool addon_page_other_event(const AddonInputContext& c, const WindowEvent& event);
// The list a page measures its buttons' text with: the interface's, or for a run without
// one a list of its own.
UiDrawList& addon_measuring_list(const AddonInputContext& c);
// The one setting the server locks: "durability.replace" while it switches autoreplace off.
std::string_view addon_locked_setting(const ServerRules& rules);

// The HUD's frame: the durability watch (the pling, the warning's text and the
// replacement swap), then the inputs of the elements; and its layer under the chat:
// the editor's grid, the elements, the editor, and the warning above the hotbar.
void durability_frame_step(const AddonFrameContext& c);
void addon_hud_frame(const AddonFrameContext& c);
void addon_hud_draw(const AddonDrawContext& c);

// The HUD editor opened from the mod menu (selection kept) or the minimap page (the
// map selected); its events while open (it takes them all) and its pointer.
void addon_hud_open_editor(AddonState& addons, bool select_minimap);
bool addon_hud_editor_event(const AddonInputContext& c, const WindowEvent& event);
void addon_hud_editor_mouse_move(const AddonInputContext& c);
// Closes an open editor and saves; true when it was open.
bool addon_hud_focus_lost(AddonState& addons);

// The minimap shows this frame: the player spawned, the addon active, and no menu
// page, screen or addon page over the game.
bool addon_minimap_shows(const AddonScene& scene);
// What the minimap shows: the player, the settings and the radar entries within range + 4.
MinimapView addon_minimap_view(const AddonScene& scene, const EntityStore& entities);
// The map drawn into a box of window pixels: the HUD's minimap element.
void addon_minimap_draw_in(const AddonDrawContext& c, UiDrawList& list, const UiRect& box);
// The minimap page when open, and its events.
void addon_minimap_draw(const AddonDrawContext& c);
bool addon_minimap_page_event(const AddonInputContext& c, const WindowEvent& event);
void addon_minimap_page_mouse_move(const AddonInputContext& c);
// The frame's tile step: the chunks rebuilt this frame, for the world map.
std::vector<RebuiltChunk> addon_minimap_step(const AddonFrameContext& c);

bool addon_waypoint_pages_open(const WaypointsAddon& addon);
// The frame's upkeep: the world key, the map's world and its 30-second saves; then the
// chunks the minimap's tile step rebuilt go to the current world's map, and the open
// map's image is rendered again when its view or its tiles changed.
void addon_waypoints_frame(const AddonFrameContext& c);
void addon_world_map_frame(const AddonFrameContext& c, const std::vector<RebuiltChunk>& rebuilt);
// The waypoints' pages, keys, frame and files into the table (from waypoints_hooks).
void waypoints_page_hooks(AddonHooks& hooks);
// The mod menu's gear of the waypoints addon.
void addon_waypoint_list_open(const AddonInputContext& c);
// The dots of the visible waypoints of this world and dimension, from the player.
std::vector<MinimapWaypoint> addon_minimap_waypoints(const AddonScene& scene);

// The screenshot writers' results, for the chat.
void addon_screenshots_frame(const AddonFrameContext& c);
// The gallery: opened from the mod menu, its events and its drawing.
void addon_gallery_open(AddonState& addons);
bool addon_gallery_event(const AddonInputContext& c, const WindowEvent& event);
void addon_gallery_draw(const AddonDrawContext& c);
