// The waypoints and the world map in the running game: the world's key, B for a new
// waypoint, M for the map, the list page behind the mod menu's gear, the markers over
// the world, and the map's chunks saved every 30 s, on leaving a world and at the end of
// the run. The editor, the list page and the map take the window's events through one
// receiver above the addon pages, there while one of them is open.
#include <algorithm>
#include <cmath>
#include <utility>

#include "addons/addon_glue.h"
#include "addons/addon_state.h"
#include "addons/waypoints_list_page.h"
#include "addons/waypoints_markers.h"
#include "hud/world_screens.h"
#include "menu/key_bindings.h"
#include "platform/window.h"
#include "render/world_pass.h"
#include "ui/text_editor.h"
#include "world/frame_camera.h"
#include "world/player_tick.h"

namespace {

constexpr uint32_t kWaypointEscape = 27, kWaypointSpace = 32, kWaypointM = 77;

// The focus lost: the list and the map close, the editor stays.
void waypoint_focus_lost(AddonState& addons) {
    WaypointsAddon& addon = addons.waypoints;
    addon.list_open = false;
    // The minimap's texture held the world map's image meanwhile.
    if (std::exchange(addon.map_view.open, false)) addons.minimap_texture_stale = true;
    addon.map_view.dragging = false;
}

// Back to play: the pointer is captured again unless another page is still open.
void waypoint_pages_closed(const AddonInputContext& c) {
    const AddonState& addons = c.scene.addons;
    if (!addon_waypoint_pages_open(addons.waypoints) && !addon_pages_open(addons.pages)) c.requests.grab_mouse = true;
}

void release_for_page(const AddonInputContext& c) {
    c.held_keys.fill(false);
    c.requests.grab_mouse = false;
}

void open_new_waypoint(const AddonInputContext& c, int32_t x, int32_t y, int32_t z) {
    WaypointsAddon& addon = c.scene.addons.waypoints;
    waypoint_editor_open_new(addon.editor, x, y, z, waypoint_default_name(addon.waypoints.list, addon.world_key));
    release_for_page(c);
}

void open_new_waypoint_at_player(const AddonInputContext& c) {
    const PlayerState& player = c.scene.player;
    open_new_waypoint(c, waypoint_block(player.x), waypoint_block(player.y), waypoint_block(player.z));
}

void close_world_map(AddonState& addons) {
    addons.waypoints.map_view.open = false;
    addons.waypoints.map_view.dragging = false;
    // The map texture held the world map: the minimap's image goes up again.
    addons.minimap_texture_stale = true;
}

void apply_editor(const AddonInputContext& c, WaypointEditorAction action) {
    WaypointsAddon& addon = c.scene.addons.waypoints;
    waypoint_editor_apply(action, addon.editor, addon.waypoints, addon.world_key, addon.dimension);
    if (!addon.editor.open) waypoint_pages_closed(c);
}

bool editor_event(const AddonInputContext& c, const WindowEvent& event) {
    WaypointsAddon& addon = c.scene.addons.waypoints;
    switch (event.tag) {
        case WindowEventTag::Key:
            if (event.flag != 0)
                apply_editor(c, waypoint_editor_key(addon.editor, event.a, TextKeyMods{c.ctrl_held, c.shift_held},
                                                    c.clipboard));
            break;
        case WindowEventTag::Char:
            if (c.swallow_next_char)
                c.swallow_next_char = false;
            else
                waypoint_editor_input_char(addon.editor, static_cast<char32_t>(event.a));
            break;
        case WindowEventTag::LeftDown: {
            const WaypointEditorAction action = waypoint_editor_handle_click(
                addon.editor, static_cast<float>(c.width), static_cast<float>(c.height), c.mouse_x, c.mouse_y);
            if (action != WaypointEditorAction::None) addon_request_click(c.requests);
            apply_editor(c, action);
            break;
        }
        default: return addon_page_other_event(c, event);
    }
    return true;
}

bool list_event(const AddonInputContext& c, const WindowEvent& event) {
    WaypointsAddon& addon = c.scene.addons.waypoints;
    switch (event.tag) {
        case WindowEventTag::Key:
            if (event.flag != 0 && event.a == kWaypointEscape) {
                addon.list_open = false;
                addon_mod_menu_open(c);
            }
            break;
        case WindowEventTag::LeftDown: {
            const std::vector<uint32_t> indices = waypoints_in_world(addon.waypoints.list, addon.world_key, addon.dimension);
            const WaypointListAction action =
                waypoints_list_page_click(addon.list_open, static_cast<float>(c.width), static_cast<float>(c.height),
                                          c.mouse_x, c.mouse_y, addon.waypoints.list, indices);
            if (action.kind != WaypointListActionKind::None && action.kind != WaypointListActionKind::Close)
                addon_request_click(c.requests);
            switch (action.kind) {
                case WaypointListActionKind::ToggledVisibility: (void)waypoints_save(addon.waypoints); break;
                case WaypointListActionKind::Back: addon_mod_menu_open(c); break;
                case WaypointListActionKind::New: open_new_waypoint_at_player(c); break;
                case WaypointListActionKind::Edit:
                    waypoint_editor_open_existing(addon.editor, action.index, addon.waypoints.list[action.index]);
                    break;
                case WaypointListActionKind::Close: waypoint_pages_closed(c); break;
                case WaypointListActionKind::None: break;
            }
            break;
        }
        default: return addon_page_other_event(c, event);
    }
    return true;
}

bool map_event(const AddonInputContext& c, const WindowEvent& event) {
    AddonState& addons = c.scene.addons;
    WaypointsAddon& addon = addons.waypoints;
    WorldMapView& view = addon.map_view;
    const PlayerState& player = c.scene.player;
    const float width = static_cast<float>(c.width), height = static_cast<float>(c.height);
    switch (event.tag) {
        case WindowEventTag::Key:
            if (event.flag == 0) break;
            if (event.a == kWaypointEscape || event.a == kWaypointM) {
                close_world_map(addons);
                waypoint_pages_closed(c);
            } else if (event.a == kWaypointSpace) {
                view.centre_x = player.x;
                view.centre_z = player.z;
            }
            break;
        case WindowEventTag::LeftDown: {
            const std::optional<WorldMapWaypointAt> at = worldmap_handle_click(
                view, c.mouse_x, c.mouse_y, width, height, player.x, player.y, player.z, addon.map);
            if (at) {
                close_world_map(addons);
                addon_request_click(c.requests);
                open_new_waypoint(c, at->x, at->y, at->z);
            }
            break;
        }
        case WindowEventTag::LeftUp:
            view.dragging = false;
            c.attack_held = false;
            break;
        case WindowEventTag::RightDown: worldmap_open_menu(view, c.mouse_x, c.mouse_y, width, height); break;
        case WindowEventTag::Wheel: worldmap_zoom(view, c.mouse_x, c.mouse_y, event.fa(), width, height); break;
        default: return addon_page_other_event(c, event);
    }
    return true;
}

bool waypoint_pages_event(const AddonInputContext& c, const WindowEvent& event) {
    WaypointsAddon& addon = c.scene.addons.waypoints;
    if (event.tag == WindowEventTag::MouseMove) {
        if (addon.map_view.open) worldmap_drag_to(addon.map_view, c.mouse_x, c.mouse_y);
        return false;
    }
    if (addon.editor.open) return editor_event(c, event);
    if (addon.list_open) return list_event(c, event);
    if (addon.map_view.open) return map_event(c, event);
    return false;
}

// The world pass's matrix without the walk's bob: the markers only need where a point
// lands on the window, which near and far planes do not change.
WaypointCamera marker_camera(const FrameCamera& view, float width, float height) {
    WaypointCamera camera;
    camera.origin = {static_cast<int64_t>(std::floor(view.x)), static_cast<int64_t>(std::floor(view.y)),
                     static_cast<int64_t>(std::floor(view.z))};
    const std::array<float, 3> eye{static_cast<float>(view.x - std::floor(view.x)),
                                   static_cast<float>(view.y - std::floor(view.y)),
                                   static_cast<float>(view.z - std::floor(view.z))};
    const Mat4 projection = world_projection(view.fov, std::max(width, 1.0f) / std::max(height, 1.0f), 256, 256);
    mat4_mul(camera.view_proj, projection, world_view(view.yaw, view.pitch, eye));
    return camera;
}

bool markers_wanted(const AddonScene& scene) {
    const WaypointsAddon& addon = scene.addons.waypoints;
    return scene.spawned && addon.waypoints_active && !scene.menu_open && !world_screen_open(scene.screens) &&
           !addon.map_view.open;
}

// B and M in play; true when they did something.
bool waypoint_key(const AddonInputContext& c) {
    if (!c.scene.addons.waypoints.waypoints_active) return false;
    open_new_waypoint_at_player(c);
    // The letter of the key must not land in the name.
    c.swallow_next_char = true;
    return true;
}

bool world_map_key(const AddonInputContext& c) {
    WaypointsAddon& addon = c.scene.addons.waypoints;
    if (!addon.worldmap_active) return false;
    worldmap_view_open(addon.map_view, c.scene.player.x, c.scene.player.z);
    release_for_page(c);
    return true;
}

// The world was left: the map's changed regions go to disk on a thread of their own.
void leave_world(const WorldLeftContext& c) {
    WaypointsAddon& addon = c.addons.waypoints;
    // The map's files may still be coming in: the writing waits for them on a thread
    // of its own, never the frame.
    worldmap_close(addon.map);
    addon.map_saved_at = c.now_nanos;
    if (addon_waypoint_pages_open(addon)) {
        addon.editor.open = false;
        addon.list_open = false;
        close_world_map(c.addons);
    }
}

// The markers over the world, then the map, the list page and the editor.
void waypoints_draw(const AddonDrawContext& c) {
    const AddonScene& scene = c.scene;
    WaypointsAddon& addon = scene.addons.waypoints;
    const PlayerState& player = scene.player;
    UiDrawList& list = c.list;
    const float width = c.frame.width, height = c.frame.height;
    // This world's waypoints, worked out once for the markers, the map and the list page.
    std::vector<uint32_t> in_world;
    if (addon.waypoints_active || addon.list_open)
        in_world = waypoints_in_world(addon.waypoints.list, addon.world_key, addon.dimension);
    const std::vector<uint32_t> none;
    const std::vector<uint32_t>& indices = addon.waypoints_active ? in_world : none;
    const float mx = c.mouse_x, my = c.mouse_y;
    if (!indices.empty() && markers_wanted(scene))
        waypoints_draw_markers(list, width, height, addon.waypoints.list, indices,
                               {c.camera.x, c.camera.y, c.camera.z}, marker_camera(c.camera, width, height));
    if (addon.map_view.open) {
        std::vector<WorldMapMark> marks;
        for (uint32_t i : indices) {
            const Waypoint& w = addon.waypoints.list[i];
            marks.push_back({w.name, w.x + 0.5, w.z + 0.5, waypoint_palette(w.colour)});
        }
        worldmap_draw(addon.map_view, list, width, height, mx, my, player.x, player.z, scene.yaw, marks,
                      addon.dimension);
    }
    if (addon.list_open)
        waypoints_draw_list_page(list, width, height, mx, my, addon.waypoints.list, in_world,
                                 {player.x, player.y, player.z});
    if (addon.editor.open) waypoint_editor_draw(addon.editor, list, width, height, mx, my);
}

}  // namespace

bool addon_waypoint_pages_open(const WaypointsAddon& addon) {
    return addon.editor.open || addon.list_open || addon.map_view.open;
}

void addon_waypoint_list_open(const AddonInputContext& c) {
    c.scene.addons.waypoints.list_open = true;
    c.requests.grab_mouse = false;
}

// The frame's upkeep: the world key, the map's world and its 30-second saves.
void addon_waypoints_frame(const AddonFrameContext& c) {
    const AddonScene& scene = c.scene;
    WaypointsAddon& addon = scene.addons.waypoints;
    addon.world_key = addon_world_key(scene.site);
    if (addon.map_saved_at == 0) addon.map_saved_at = scene.now_nanos;
    if (!scene.spawned) return;
    if (!addon.world_key.empty()) worldmap_open(addon.map, addon.world_key, addon.dimension);
    if (scene.now_nanos - addon.map_saved_at >= kWorldMapSaveNanos) {
        (void)worldmap_save_dirty(addon.map);
        addon.map_saved_at = scene.now_nanos;
    }
}


void addon_world_map_frame(const AddonFrameContext& c, const std::vector<RebuiltChunk>& rebuilt) {
    WaypointsAddon& addon = c.scene.addons.waypoints;
    // Tiles of no world (before the first join) would only pile up unsaved.
    if (addon.map.folder)
        for (const RebuiltChunk& chunk : rebuilt) worldmap_put_chunk(addon.map, chunk.chunk_x, chunk.chunk_z, chunk.tile);
    if (!addon.map_view.open) return;
    if (worldmap_render_image(addon.map_view, addon.map, static_cast<uint32_t>(std::max(c.frame.width, 0.0f)),
                              static_cast<uint32_t>(std::max(c.frame.height, 0.0f)))) {
        addon.map_texture_stale = true;
    }
}

std::vector<MinimapWaypoint> addon_minimap_waypoints(const AddonScene& scene) {
    const WaypointsAddon& addon = scene.addons.waypoints;
    std::vector<MinimapWaypoint> dots;
    if (!addon.waypoints_active) return dots;
    for (uint32_t i : waypoints_in_world(addon.waypoints.list, addon.world_key, addon.dimension)) {
        const Waypoint& w = addon.waypoints.list[i];
        if (!w.visible) continue;
        dots.push_back({w.x + 0.5 - scene.player.x, w.z + 0.5 - scene.player.z, waypoint_palette(w.colour)});
    }
    return dots;
}

void waypoints_page_hooks(AddonHooks& hooks) {
    hooks.interface.push_back(addon_waypoints_frame);
    hooks.over_hud.push_back(waypoints_draw);
    hooks.world_left.push_back(leave_world);
    hooks.run_end.push_back([](const WorldLeftContext& c) {
        leave_world(c);
        (void)worldmap_wait_saved(c.addons.waypoints.map, kWorldMapExitWaitMs);
    });
    hooks.play_key.push_back([](const AddonInputContext& c, KeyAction action) {
        if (action == KeyAction::Waypoint) return waypoint_key(c);
        if (action == KeyAction::WorldMap) return world_map_key(c);
        return false;
    });
    hooks.page_layers.push_back(AddonPageLayer{
        1, [](AddonState& addons) -> uint32_t& { return addons.waypoints.receiver_id; },
        [](const AddonState& addons) { return addon_waypoint_pages_open(addons.waypoints); }, waypoint_pages_event,
        waypoint_focus_lost});
}
