// The world map screen: the stored map around a movable centre, rendered into one
// image of at most 1025 x 1025 pixels (pixels cover several blocks when the window
// shows more than 1024 blocks), with the player, the world's waypoints, a title, the
// block under the cursor, "Naar mij" and a right-click menu that makes a waypoint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "addons/worldmap_store.h"
#include "ui/draw_list.h"

struct WorldMapView {
    bool dragging = false;
    float drag_mouse_x = 0, drag_mouse_y = 0;
    double drag_centre_x = 0, drag_centre_z = 0;
    bool image_valid = false;
    int64_t key_centre_x = 0, key_centre_z = 0;
    int32_t key_zoom = 0;
    uint32_t key_width = 0, key_height = 0;
    std::vector<uint8_t> pixels;  // RGBA rows
    double centre_x = 0, centre_z = 0;
    uint32_t image_width = 0, image_height = 0;
    double origin_x = 0, origin_z = 0;
    double step = 1;
    bool menu_open = false;
    float menu_mouse_x = 0, menu_mouse_y = 0;
    int32_t menu_block_x = 0, menu_block_z = 0;
    float zoom = 2.0f;
    bool open = false;
};

struct WorldMapMark {
    std::string name;
    double x = 0, z = 0;
    UiColor colour;
};

struct WorldMapWaypointAt {
    int32_t x = 0, y = 0, z = 0;
};

// Opens centred on the player with a fresh image; the zoom stays.
void worldmap_view_open(WorldMapView& view, double player_x, double player_z);
// Rebuilds the image when the centre, zoom, window or the store changed; true when it did.
bool worldmap_render_image(WorldMapView& view, WorldMap& map, uint32_t width, uint32_t height);
// A left-button press: a waypoint to make from the menu's item, or nothing.
std::optional<WorldMapWaypointAt> worldmap_handle_click(WorldMapView& view, float mouse_x, float mouse_y, float width,
                                                        float height, double player_x, double player_y,
                                                        double player_z, const WorldMap& map);
void worldmap_open_menu(WorldMapView& view, float mouse_x, float mouse_y, float width, float height);
void worldmap_drag_to(WorldMapView& view, float mouse_x, float mouse_y);
// Zooms around the cursor; true when the wheel went up.
bool worldmap_zoom(WorldMapView& view, float mouse_x, float mouse_y, float delta, float width, float height);
// "Bovenwereld", "Nether", "End", else the identifier without "minecraft:".
std::string worldmap_dimension_title(std::string_view dimension);
// A new layer over the window in the map's background colour, then everything but the
// map image, which lies in the shared map texture (worldmap_image_rect says where).
void worldmap_draw(const WorldMapView& view, UiDrawList& list, float width, float height, float mouse_x,
                   float mouse_y, double player_x, double player_z, float yaw, const std::vector<WorldMapMark>& marks,
                   std::string_view dimension);
// Where the image lies in the window, in pixels.
UiRect worldmap_image_rect(const WorldMapView& view, float width, float height);
