// The minimap in the game: each frame the tile step runs while the minimap or the world
// map wants it, the image goes to the GPU only while the minimap shows, and the minimap
// page takes the window's events while it is open.
#include <cmath>

#include "addons/addon_glue.h"
#include "addons/addon_state.h"
#include "addons/minimap_page.h"
#include "addons/server_rules.h"
#include "foundation/formatting_codes.h"
#include "hud/world_screens.h"
#include "platform/window.h"
#include "ui/sprite_atlas.h"
#include "world/entity_names.h"
#include "world/float_cast.h"
#include "world/mob_category.h"
#include "world/player_tick.h"
#include "world/world.h"

namespace {

// Layout side of the square HUD minimap. addon_minimap_draw_in divides the box width by it, so a
// box 352 wide draws at scale 2.
constexpr float kHudMinimapSide = 176;

MinimapAllowances allowances(const ServerRules& rules) { return minimap_server_allowances(rules); }

void save_minimap_settings(const AddonState& addons) {
    minimap_settings_save(addons.minimap.settings, addons.minimap_file);
}

// Picks between the cave and the surface image for this frame's tile update. An open settings page
// decides by its preview tab, otherwise the saved mode decides, and in Auto a roof above the
// player together with low light. The server's allowance overrules all three.
bool cave_view(const AddonFrameContext& c) {
    const AddonState& addons = c.scene.addons;
    const PlayerState& player = c.scene.player;
    const MinimapAllowances allow = allowances(c.scene.rules);
    if (addons.pages.minimap_page.open) return addons.pages.minimap_page.preview_cave && allow.cave;
    if (!allow.cave) return false;
    switch (addons.minimap.settings.cave) {
        case CaveMode::Off: return false;
        case CaveMode::Always: return true;
        default: break;
    }
    const int32_t x = floor_to_i32_saturating(player.x), y = floor_to_i32_saturating(player.y),
                  z = floor_to_i32_saturating(player.z);
    // A column without a known height counts as surface. The sum is widened to 64 bits because y
    // may have saturated at INT32_MAX. With the player at y 68 a height of 70 is still surface,
    // while 71 goes on to the light test.
    const std::optional<int32_t> height = world_get_height(c.world, x, z);
    if (!height || int64_t{*height} <= int64_t{y} + 2) return false;
    // Reads the block above the player's floored y, except at INT32_MAX, where adding one would
    // overflow.
    const uint8_t light = world_get_light(c.world, x, y == INT32_MAX ? y : y + 1, z);
    // Only the upper four bits count: 0x3F gives 3 and means cave, 0x40 gives 4 and means surface.
    return (light >> 4) < 4;
}

}  // namespace

// Tells whether the HUD minimap is visible. addon_minimap_step also uses it to hold back image
// uploads, so a new condition here affects both.
bool addon_minimap_shows(const AddonScene& scene) {
    const AddonState& addons = scene.addons;
    return scene.spawned && addon_scene_on(scene, addon_index::kMinimap) && !scene.menu_open &&
           !addon_scene_screens_open(scene) && !addon_pages_open(addons.pages) && !addons.waypoints.map_view.open;
}

// Brings the tiles up to date and returns the chunks rebuilt since the last drain, which the
// interface hook passes on to the world map. It therefore has to run before addon_world_map_frame.
std::vector<RebuiltChunk> addon_minimap_step(const AddonFrameContext& c) {
    const AddonScene& scene = c.scene;
    AddonState& addons = scene.addons;
    Minimap& minimap = addons.minimap;
    const uint64_t now_nanos = c.frame.now_nanos;
    const bool page_open = addons.pages.minimap_page.open;
    // The world map addon alone is enough to keep the tiles running, even with the minimap
    // switched off. An open page counts only once the player has spawned.
    const bool wanted = scene.spawned && (addon_scene_on(scene, addon_index::kMinimap) ||
                                          addon_scene_on(scene, addon_index::kWorldmap) || page_open);
    if (!wanted) return {};
    // An empty colour table marks the first wanted frame. The fallback holds one default entry
    // rather than none, so that this set-up does not run again on the next frame.
    if (minimap.tiles.colours.empty()) {
        // A game without block data (as in tests) maps every state to nothing.
        minimap.tiles.colours = c.blocks ? minimap_colour_table(*c.blocks) : std::vector<MinimapBlockColour>(1);
        minimap.tiles.last_composed = now_nanos;
    }
    const PlayerState& player = scene.player;
    // Flooring puts a player at x -0.5 in block -1, where a plain cast would give block 0.
    minimap_update_tiles(minimap, c.world, c.biome_tints, floor_to_i32_saturating(player.x),
                         floor_to_i32_saturating(player.z), cave_view(c), floor_to_i32_saturating(player.y),
                         now_nanos);
    // A new image is sent only where it is seen; one made while hidden waits in the flag.
    if (minimap.tiles.upload && (addon_minimap_shows(scene) || page_open)) {
        minimap.tiles.upload = false;
        addons.minimap_texture_stale = true;
    }
    std::vector<RebuiltChunk> rebuilt;
    // The swap empties the outbox while handing its contents over, so a chunk is reported once per
    // rebuild and nothing is copied.
    rebuilt.swap(minimap.tiles.outbox);
    return rebuilt;
}

// Combines the player's present position with the centre and cave flag of the image last made,
// which can lag behind, and adds the markers that both the settings and the server allow. The HUD
// minimap and the settings page preview both draw from it.
MinimapView addon_minimap_view(const AddonScene& scene, const EntityStore& entities) {
    const Minimap& minimap = scene.addons.minimap;
    const MinimapSettings& s = minimap.settings;
    const PlayerState& player = scene.player;
    MinimapView view;
    view.x = player.x;
    view.y = player.y;
    view.z = player.z;
    view.yaw = scene.yaw;
    view.centre_x = minimap.tiles.image_x;
    view.centre_z = minimap.tiles.image_z;
    view.cave = minimap.tiles.image_cave;
    view.range = s.range;
    view.round = s.round;
    view.north_up = s.north_up;
    view.coords = s.coords;
    view.names = s.names;
    view.waypoints = addon_minimap_waypoints(scene);
    const MinimapAllowances allow = allowances(scene.rules);
    // Markers are kept a little past the edge: range 64 reaches 68 blocks along each axis. The
    // test is a square, so an entity at 60 by 60 passes although it is about 85 blocks away.
    const double reach = static_cast<double>(s.range) + 4;
    for (const auto& [id, entity] : entities.entities) {
        if (entities.local_player_id && id == *entities.local_player_id) continue;
        if (entity.died_at) continue;
        const double dx = entity.pos.x - player.x, dz = entity.pos.z - player.z;
        // Written as a negated "within reach" so that a NaN position, for which both comparisons
        // are false, is skipped too.
        if (!(std::fabs(dx) <= reach && std::fabs(dz) <= reach)) continue;
        // Starts as an unnamed player marker; the branches below change the kind for items and
        // mobs, and types that fit no group are dropped.
        RadarMarker marker{std::nullopt, dx, dz, RadarKind::Player};
        if (entity.type_name == "player") {
            if (!allow.players || !s.players) continue;
            marker.name = entity.name;
        } else {
            if (entity.type_name == "item") {
                if (!allow.items || !s.items) continue;
                marker.kind = RadarKind::Item;
            } else if (mob_is_hostile(entity.type_name)) {
                if (!allow.mobs || !s.hostile) continue;
                marker.kind = RadarKind::Hostile;
            } else if (mob_is_passive(entity.type_name)) {
                if (!allow.mobs || !s.passive) continue;
                marker.kind = RadarKind::Passive;
            } else {
                continue;
            }
            // Only items and mobs that carry a custom name get a label, and its formatting codes
            // are removed first. Player names above are taken as they are.
            if (const std::string* name = entity_custom_name(entity)) marker.name = strip_formatting_codes(*name);
        }
        view.markers.push_back(std::move(marker));
    }
    return view;
}

// Draws only the settings page; the HUD minimap goes through addon_minimap_draw_in.
void addon_minimap_draw(const AddonDrawContext& c) {
    const AddonScene& scene = c.scene;
    const AddonPages& pages = scene.addons.pages;
    if (pages.minimap_page.open) {
        // Without a spawned player there is no position or image to show, so the page gets an
        // empty view and its options can still be edited.
        const MinimapView view = scene.spawned ? addon_minimap_view(scene, c.entities) : MinimapView{};
        minimap_draw_settings_page(pages.minimap_page.preview_cave, c.list, c.frame.width, c.frame.height, c.mouse_x,
                                   c.mouse_y, scene.addons.minimap.settings, allowances(scene.rules), view);
        return;
    }
}

// The scale comes from the width alone and the box height is not read, so the map is drawn as tall
// as it is wide.
void addon_minimap_draw_in(const AddonDrawContext& c, UiDrawList& list, const UiRect& box) {
    AddonUi ui;
    ui.list = &list;
    ui.scale = box.width / kHudMinimapSide;
    ui.x0 = box.x;
    ui.y0 = box.y;
    minimap_draw(ui, addon_minimap_view(c.scene, c.entities), {0, 0, kHudMinimapSide, kHudMinimapSide}, 1.0f);
}

bool addon_minimap_page_event(const AddonInputContext& c, const WindowEvent& event) {
    AddonState& addons = c.scene.addons;
    MinimapPageState& page = addons.pages.minimap_page;
    switch (event.tag) {
        case WindowEventTag::Key:
            // Escape also ends a range drag, since the button release may come after the page has
            // closed and would then not reach it.
            if (event.flag != 0 && event.a == kVkEscape) {
                page.open = false;
                page.dragging_range = false;
                addon_mod_menu_open(c);
            }
            return true;
        case WindowEventTag::LeftDown: {
            UiDrawList& list = addon_measuring_list(c);
            const MinimapPageAction action =
                minimap_settings_click(page, list, static_cast<float>(c.width), static_cast<float>(c.height),
                                       c.mouse_x, c.mouse_y, addons.minimap.settings, allowances(c.scene.rules));
            switch (action) {
                case MinimapPageAction::Changed:
                    // The click has already changed the settings in place, so this only writes
                    // them out.
                    save_minimap_settings(addons);
                    addon_request_click(c.requests);
                    break;
                case MinimapPageAction::Back:
                    addon_request_click(c.requests);
                    addon_mod_menu_open(c);
                    break;
                case MinimapPageAction::Move:
                    // The HUD editor places the minimap: it opens with the minimap chosen.
                    addon_request_click(c.requests);
                    page.open = false;
                    addon_hud_open_editor(addons, true);
                    break;
                case MinimapPageAction::Close:
                // A click outside the panel has already cleared the open flag inside
                // minimap_settings_click, so nothing is left to do and no click sound is
                // requested.
                case MinimapPageAction::None: break;
            }
            return true;
        }
        case WindowEventTag::LeftUp:
            page.dragging_range = false;
            return addon_page_other_event(c, event);
        default:
            return addon_page_other_event(c, event);
    }
}

// Saves during the drag, but only when the range lands on another step of 8, so one sweep from 16
// to 128 writes at most 14 times.
void addon_minimap_page_mouse_move(const AddonInputContext& c) {
    AddonState& addons = c.scene.addons;
    if (minimap_drag_range_slider(addons.pages.minimap_page, static_cast<float>(c.width), static_cast<float>(c.height),
                                  c.mouse_x, addons.minimap.settings))
        save_minimap_settings(addons);
}
