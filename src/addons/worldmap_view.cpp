/*
 * Handles the full world map's input, keeps its image current and draws it. The view holds a
 * centre in blocks and a zoom in pixels per block; input changes these, and rendering rebuilds the
 * pixels when the rounded view, the window size or the tiles changed. Drawing places that image by
 * the current centre, so the map follows a drag even between rebuilds. Screen positions are (block
 * - centre) * zoom + half the window, and the mouse uses the inverse. Menu and button areas are
 * written out both in the hit tests and in the drawing, and must agree.
 */
#include "addons/worldmap_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "addons/addon_ui.h"
#include "addons/worldmap_image.h"
#include "ui/primitives.h"

namespace {

// Converting a double outside the target's range is undefined behaviour, so the limits are checked
// first. The upper test uses >= because the largest int64_t becomes 2^63 as a double, which no
// longer fits.
template <class T>
T worldmap_saturate(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (value >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

int32_t worldmap_floor_block(double value) { return worldmap_saturate<int32_t>(std::floor(value)); }

// The menu's item row in scaled units.
bool worldmap_in_menu_item(const WorldMapView& view, float s, float mouse_x, float mouse_y) {
    // The menu sits 4 units right of and below the click. The row runs from x + 6 to x + 164 and y
    // + 6 to y + 36, the 158 x 30 rectangle that worldmap_draw fills on hover.
    const float x = view.menu_mouse_x / s + 4, y = view.menu_mouse_y / s + 4;
    const float mx = mouse_x / s, my = mouse_y / s;
    return mx >= x + 6 && mx < x + 164 && my >= y + 6 && my < y + 36;
}

bool worldmap_in_home_button(float s, float width, float height, float mouse_x, float mouse_y) {
    const float mx = mouse_x / s, my = mouse_y / s;
    return mx >= width / s - 136 && mx < width / s - 16 && my >= height / s - 52 && my < height / s - 16;
}

}  // namespace

void worldmap_view_open(WorldMapView& view, double player_x, double player_z) {
    view.open = true;
    view.centre_x = player_x;
    view.centre_z = player_z;
    view.dragging = false;
    view.menu_open = false;
    view.image_valid = false;
}

bool worldmap_render_image(WorldMapView& view, WorldMap& map, uint32_t width, uint32_t height) {
    // The keys cut the view to an eighth of a block and a hundredth of zoom, so smaller moves
    // within one such step do not rebuild the image.
    const int64_t key_x = worldmap_saturate<int64_t>(view.centre_x * 8);
    const int64_t key_z = worldmap_saturate<int64_t>(view.centre_z * 8);
    const int32_t key_zoom = worldmap_saturate<int32_t>(static_cast<double>(view.zoom) * 100);
    if (view.image_valid && key_x == view.key_centre_x && key_z == view.key_centre_z && key_zoom == view.key_zoom &&
        width == view.key_width && height == view.key_height && !map.changed)
        return false;
    map.changed = false;
    view.key_centre_x = key_x;
    view.key_centre_z = key_z;
    view.key_zoom = key_zoom;
    view.key_width = width;
    view.key_height = height;
    view.image_valid = true;

    const double zoom = view.zoom;
    const double bw = width / zoom, bh = height / zoom;
    // At least one block per pixel, and more once the window shows over 1024 blocks: 1920 x 1080
    // at zoom 0.5 shows 3840 x 2160 blocks, so step is 3.75 and the image 1025 x 577. The extra
    // pixel covers what flooring the origin shifts off the far edge.
    const double step = std::max({1.0, bw / 1024, bh / 1024});
    const auto image_width = static_cast<uint32_t>(std::min(std::ceil(bw / step) + 1, 1025.0));
    const auto image_height = static_cast<uint32_t>(std::min(std::ceil(bh / step) + 1, 1025.0));
    const double origin_x = std::floor(view.centre_x - bw / 2), origin_z = std::floor(view.centre_z - bh / 2);
    view.pixels.resize(size_t{image_width} * image_height * 4);

    worldmap_fill_image(view.pixels.data(), map.tiles, image_width, image_height, origin_x, origin_z, step);
    view.image_width = image_width;
    view.image_height = image_height;
    view.origin_x = origin_x;
    view.origin_z = origin_z;
    view.step = step;
    return true;
}

std::optional<WorldMapWaypointAt> worldmap_handle_click(WorldMapView& view, float mouse_x, float mouse_y, float width,
                                                        float height, double player_x, double player_y,
                                                        double player_z, const WorldMap& map) {
    const float s = addon_ui_scale(width, height);
    const bool menu_was_open = view.menu_open;
    // A click closes an open menu wherever it lands; outside the item it does nothing more, so it
    // neither drags nor recentres.
    view.menu_open = false;
    if (menu_was_open) {
        if (!worldmap_in_menu_item(view, s, mouse_x, mouse_y)) return std::nullopt;
        WorldMapWaypointAt at{view.menu_block_x, worldmap_floor_block(player_y), view.menu_block_z};
        // The player's height serves unless the map knows the column: a stored height of 63 gives
        // y 64. Negative blocks work too, as block -5 is column 11 of chunk -1.
        if (const WorldMapTile* tile = worldmap_tile(map, view.menu_block_x >> 4, view.menu_block_z >> 4)) {
            const int16_t h = tile->heights[static_cast<size_t>((view.menu_block_z & 15) * 16 + (view.menu_block_x & 15))];
            if (h != kWorldMapNoHeight) at.y = h + 1;
        }
        return at;
    }
    if (worldmap_in_home_button(s, width, height, mouse_x, mouse_y)) {
        view.centre_x = player_x;
        view.centre_z = player_z;
    } else {
        view.dragging = true;
        view.drag_mouse_x = mouse_x;
        view.drag_mouse_y = mouse_y;
        view.drag_centre_x = view.centre_x;
        view.drag_centre_z = view.centre_z;
    }
    return std::nullopt;
}

void worldmap_open_menu(WorldMapView& view, float mouse_x, float mouse_y, float width, float height) {
    view.menu_open = true;
    view.menu_mouse_x = mouse_x;
    view.menu_mouse_y = mouse_y;
    // The block is fixed when the menu opens, so a later mouse move cannot change it. At centre
    // 100 and zoom 2 in a 1920-wide window, mouse x 1200 gives 100 + 240 / 2 = 220.
    view.menu_block_x = worldmap_floor_block(view.centre_x + (mouse_x - width / 2.0) / view.zoom);
    view.menu_block_z = worldmap_floor_block(view.centre_z + (mouse_y - height / 2.0) / view.zoom);
}

void worldmap_drag_to(WorldMapView& view, float mouse_x, float mouse_y) {
    if (!view.dragging) return;
    // Measured from the drag's start rather than the last event, so rounding does not add up. At
    // zoom 2, 40 pixels to the right lower centre_x by 20 blocks.
    view.centre_x = view.drag_centre_x - (mouse_x - view.drag_mouse_x) / static_cast<double>(view.zoom);
    view.centre_z = view.drag_centre_z - (mouse_y - view.drag_mouse_y) / static_cast<double>(view.zoom);
}

bool worldmap_zoom(WorldMapView& view, float mouse_x, float mouse_y, float delta, float width, float height) {
    const float factor = delta > 0 ? 1.25f : 0.8f;
    const float old_zoom = view.zoom;
    const float new_zoom = std::clamp(old_zoom * factor, 0.125f, 16.0f);
    const double dx = mouse_x - width / 2.0, dy = mouse_y - height / 2.0;
    // Keeps the block under the cursor in place: 200 pixels right of the middle, zooming from 1 to
    // 1.25 moves the centre 200 - 160 = 40 blocks, and 40 + 160 is the old 200 again. At a zoom
    // limit both terms are equal and nothing shifts.
    view.centre_x += dx / old_zoom - dx / new_zoom;
    view.centre_z += dy / old_zoom - dy / new_zoom;
    view.zoom = new_zoom;
    view.menu_open = false;
    return delta > 0;
}

std::string worldmap_dimension_title(std::string_view dimension) {
    if (dimension == "minecraft:overworld") return "Bovenwereld";
    if (dimension == "minecraft:the_nether") return "Nether";
    if (dimension == "minecraft:the_end") return "End";
    if (dimension.starts_with("minecraft:")) dimension.remove_prefix(10);
    return std::string(dimension);
}

// Uses the origin and step of the last render with the current centre. Centre 100.3, origin -140
// and zoom 4 in a 1920-wide window put the left edge at -240.3 * 4 + 960 = -1.2, just outside the
// window.
UiRect worldmap_image_rect(const WorldMapView& view, float width, float height) {
    const double zoom = view.zoom;
    return {static_cast<float>((view.origin_x - view.centre_x) * zoom + width / 2.0),
            static_cast<float>((view.origin_z - view.centre_z) * zoom + height / 2.0),
            static_cast<float>(view.image_width * view.step * zoom),
            static_cast<float>(view.image_height * view.step * zoom)};
}

void worldmap_draw(const WorldMapView& view, UiDrawList& list, float width, float height, float mouse_x,
                   float mouse_y, double player_x, double player_z, float yaw, const std::vector<WorldMapMark>& marks,
                   std::string_view dimension) {
    AddonUi ui = addon_ui_unanchored(list, width, height);
    const float s = ui.scale;
    const double zoom = view.zoom;
    ui_push_marker_raw(list, 0);
    ui_fill_rect(list, 0, 0, width, height, addon_ui_colour(0xFF111317));
    if (view.image_valid && view.image_width > 0 && view.image_height > 0) {
        const UiPoint whole[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        ui_draw_map_rounded(list, worldmap_image_rect(view, width, height), 0, whole);
    }
    const UiColor shade = addon_ui_colour(0xB30C0D10), light = addon_ui_colour(0xFFEEF0F3);
    for (const WorldMapMark& mark : marks) {
        const float px = static_cast<float>((mark.x - view.centre_x) * zoom + width / 2.0);
        const float py = static_cast<float>((mark.z - view.centre_z) * zoom + height / 2.0);
        // The 50-pixel margin keeps marks whose icon or label may still reach into the window;
        // written as a negation, the test also skips a NaN position.
        if (!(px >= -50 && px <= width + 50 && py >= -50 && py <= height + 50)) continue;
        const float qx = px / s, qy = py / s;
        addon_ui_draw_icon(ui, qx - 8, qy - 8, 16, 0xF017, shade);
        addon_ui_draw_icon(ui, qx - 6, qy - 6, 12, 0xF017, mark.colour);
        const float n = addon_ui_text_width(ui, 12, 1, mark.name);
        addon_ui_fill_rect(ui, {qx - n / 2 - 6, qy - 30, n + 12, 20}, 5, addon_ui_colour(0xA60C0D10));
        addon_ui_draw_text(ui, qx - n / 2, qy - 30, 20, 12, 1, light, mark.name);
    }
    {
        const float qx = static_cast<float>((player_x - view.centre_x) * zoom + width / 2.0) / s;
        const float qy = static_cast<float>((player_z - view.centre_z) * zoom + height / 2.0) / s;
        // Turns yaw into one of 64 icons. fmod keeps the sign, so negatives are lifted by 360: yaw
        // -190 gives -10, then 350, and 350 / 360 * 64 rounds to 62. Near 360 the rounding reaches
        // 64, which % 64 folds to 0.
        double a = std::fmod(static_cast<double>(yaw) + 180.0, 360.0);
        if (a < 0) a += 360.0;
        const auto k = static_cast<uint32_t>(static_cast<int64_t>(std::round(a / 360.0 * 64.0)) % 64);
        addon_ui_draw_icon(ui, qx - 11, qy - 10, 22, 0xF100 + k, addon_ui_colour(0x99000000));
        addon_ui_draw_icon(ui, qx - 10, qy - 10, 20, 0xF100 + k, addon_ui_colour(0xFFFFFFFF));
    }
    const UiColor edge = addon_ui_colour(0xFF2E323B), panel = addon_ui_colour(0xFF15171C);
    const std::string title = "Wereldkaart · " + worldmap_dimension_title(dimension);
    const float title_width = addon_ui_text_width(ui, 14, 1, title);
    addon_ui_bordered_rect(ui, {16, 16, title_width + 28, 40}, 12, edge, panel);
    addon_ui_draw_text(ui, 30, 16, 40, 14, 1, light, title);

    const float w = width / s, h = height / s;
    constexpr std::string_view kHint = "Slepen · scrollen om te zoomen · rechtsklik: waypoint · M of Esc: sluiten";
    const float hint_width = addon_ui_text_width(ui, 12, 0, kHint);
    addon_ui_fill_rect(ui, {w - 16 - hint_width - 20, 16, hint_width + 20, 32}, 8, shade);
    addon_ui_draw_text(ui, w - 16 - hint_width - 10, 16, 32, 12, 0, addon_ui_colour(0xFFD6D9DE), kHint);

    // The same formula as in worldmap_open_menu, so the coordinates shown match the block that a
    // menu opened there would hold.
    const int32_t bx = worldmap_floor_block(view.centre_x + (mouse_x - width / 2.0) / zoom);
    const int32_t bz = worldmap_floor_block(view.centre_z + (mouse_y - height / 2.0) / zoom);
    const std::string cursor = std::to_string(bx) + ", " + std::to_string(bz);
    const float cursor_width = addon_ui_text_width(ui, 13, 0, cursor);
    addon_ui_fill_rect(ui, {16, h - 48, 20 + cursor_width, 32}, 8, shade);
    addon_ui_draw_text(ui, 26, h - 48, 32, 13, 0, light, cursor);

    const bool home_hover = worldmap_in_home_button(s, width, height, mouse_x, mouse_y);
    addon_ui_fill_rect(ui, {w - 136, h - 52, 120, 36}, 10, addon_ui_colour(home_hover ? 0xFFD9FF80 : 0xFFC6F35E));
    const float home_width = addon_ui_text_width(ui, 13, 1, "Naar mij");
    addon_ui_draw_text(ui, w - 136 + (120 - home_width) / 2, h - 52, 36, 13, 1, addon_ui_colour(0xFF0C0D10),
                       "Naar mij");

    if (view.menu_open) {
        // Repeats the offsets of worldmap_in_menu_item; drawn last so the menu covers everything
        // else.
        const float x = view.menu_mouse_x / s + 4, y = view.menu_mouse_y / s + 4;
        addon_ui_bordered_rect(ui, {x, y, 170, 62}, 10, edge, panel);
        if (worldmap_in_menu_item(view, s, mouse_x, mouse_y))
            addon_ui_fill_rect(ui, {x + 6, y + 6, 158, 30}, 7, addon_ui_colour(0xFF20232A));
        addon_ui_draw_icon(ui, x + 14, y + 14, 14, 0xF004, addon_ui_colour(0xFFC6F35E));
        addon_ui_draw_text(ui, x + 36, y + 6, 30, 13, 0, light, "Waypoint hier");
        addon_ui_draw_text_top(ui, x + 14, y + 40, 11, 0, addon_ui_colour(0xFFA3A9B4),
                               std::to_string(view.menu_block_x) + ", " + std::to_string(view.menu_block_z));
    }
}
