/*
 * Runs the waypoint editor, the waypoint list and the world map as pages over the game, and does
 * their upkeep for each frame and each change of world. Each page is an open flag in the shared
 * addon state; after a flag changes, the receiver is brought into line with the flags, and the
 * mouse is captured again once no page is left. Events go to the editor first, then the list, then
 * the map, the reverse of the drawing order, so the page on top gets the input. The frame step
 * must keep the world key current, since the list, the default names and the markers are all
 * picked by it.
 */
#include "client/addon_waypoints.h"

#include <cmath>
#include <utility>

#include "addons/waypoints_list_page.h"
#include "addons/waypoints_markers.h"
#include "client/addon_pages.h"
#include "client/chat_keys.h"
#include "client/connection.h"
#include "client/frame_loop.h"
#include "client/game_state.h"
#include "client/input_receivers.h"
#include "platform/window.h"
#include "render/world_pass.h"
#include "menu/in_game_menu.h"
#include "singleplayer/local_server.h"
#include "hud/world_screens.h"

namespace {

constexpr uint32_t kWaypointEscape = 27, kWaypointSpace = 32, kWaypointM = 77;

// Declared ahead because the receiver is pushed with this route before its body appears.
Routed waypoint_pages_route(FrameState& state, const WindowEvent& event, uint64_t);

bool waypoint_pages_any_open(const WaypointsAddon& addon) {
    return addon.editor.open || addon.list_open || addon.map_view.open;
}

// Losing focus closes the list and the map but leaves the editor, so a half-typed waypoint
// survives. With the editor open the answer is false and the receiver's id stays; otherwise the id
// is cleared here and the answer is true, without a pop of its own.
bool waypoint_focus_lost(FrameState& state) {
    WaypointsAddon& addon = state.game->addons->waypoints;
    addon.list_open = false;
    // The minimap's texture held the world map's image meanwhile.
    if (std::exchange(addon.map_view.open, false)) state.game->addons->minimap_texture_stale = true;
    addon.map_view.dragging = false;
    if (addon.editor.open) return false;
    addon.receiver_id = 0;
    return true;
}

// The receiver is there exactly while a page of the waypoints is open.
void sync_waypoint_receiver(GameState& game) {
    // An id of 0 means no receiver is pushed. Both branches test the id as well as the flags, so
    // calling this again without a change does nothing; call it after the open flags are set,
    // never before.
    WaypointsAddon& addon = game.addons->waypoints;
    if (waypoint_pages_any_open(addon) && addon.receiver_id == 0) {
        addon.receiver_id = receiver_push(
            game.receivers, InputReceiver{static_cast<uint8_t>(receiver_rank::kPage + 1), waypoint_pages_route,
                                          waypoint_focus_lost});
    } else if (!waypoint_pages_any_open(addon) && addon.receiver_id != 0) {
        receiver_pop(game.receivers, addon.receiver_id);
        addon.receiver_id = 0;
    }
}

// Back to play: the pointer is captured again unless another page is still open.
void waypoint_pages_closed(GameState& game) {
    // The receiver goes first, then the mouse. With the editor closed over an open list, the list
    // still counts as open, so neither the receiver nor the free pointer changes.
    sync_waypoint_receiver(game);
    if (!waypoint_pages_any_open(game.addons->waypoints) && !addon_pages_open(game.addons->pages))
        game_grab_mouse(game, true);
}

// The held keys are cleared because the page takes the key events from here on: the release of a
// walking key would not get through, and the player would keep walking.
void release_for_page(GameState& game) {
    game.input.held_keys.fill(false);
    game_grab_mouse(game, false);
}

void open_new_waypoint(GameState& game, int32_t x, int32_t y, int32_t z) {
    WaypointsAddon& addon = game.addons->waypoints;
    // The list's flag is left alone, so an editor opened from the list lies over it and closing
    // the editor shows the list again.
    waypoint_editor_open_new(addon.editor, x, y, z, waypoint_default_name(addon.waypoints.list, addon.world_key));
    release_for_page(game);
    sync_waypoint_receiver(game);
}

void open_new_waypoint_at_player(GameState& game) {
    open_new_waypoint(game, waypoint_block(game.player.x), waypoint_block(game.player.y), waypoint_block(game.player.z));
}

// Leaves the receiver as it is, so the caller has to sync afterwards. That lets a click on the map
// swap it for the editor: by the time of the sync the editor is open, and the receiver stays
// without a pop and a new push.
void close_world_map(GameState& game) {
    game.addons->waypoints.map_view.open = false;
    game.addons->waypoints.map_view.dragging = false;
    // The map texture held the world map: the minimap's image goes up again.
    game.addons->minimap_texture_stale = true;
}

void apply_editor(GameState& game, WaypointEditorAction action) {
    WaypointsAddon& addon = game.addons->waypoints;
    waypoint_editor_apply(action, addon.editor, addon.waypoints, addon.world_key, addon.dimension);
    // The action may have left the editor open, and then there is nothing to give back; only a
    // closed editor leads on to the receiver and the mouse.
    if (!addon.editor.open) waypoint_pages_closed(game);
}

Routed editor_event(FrameState& state, GameState& game, const WindowEvent& event) {
    WaypointsAddon& addon = game.addons->waypoints;
    switch (event.tag) {
        case WindowEventTag::Key:
            if (event.flag != 0)
                apply_editor(game, waypoint_editor_key(addon.editor, event.a, game_text_key_mods(game),
                                                       game_text_clipboard(game)));
            break;
        case WindowEventTag::Char:
            // The key that opened the editor also sends a character. That one is dropped and the
            // flag cleared, so the next character typed goes into the editor as usual.
            if (game.input.swallow_next_char)
                game.input.swallow_next_char = false;
            else
                waypoint_editor_input_char(addon.editor, static_cast<char32_t>(event.a));
            break;
        case WindowEventTag::LeftDown: {
            const WaypointEditorAction action =
                waypoint_editor_handle_click(addon.editor, static_cast<float>(state.width),
                                             static_cast<float>(state.height), game.input.mouse_x, game.input.mouse_y);
            if (action != WaypointEditorAction::None) sound_play_click(game.sounds);
            apply_editor(game, action);
            break;
        }
        default: return addon_page_other_event(game, event);
    }
    return Routed::Taken;
}

Routed list_event(FrameState& state, GameState& game, const WindowEvent& event) {
    WaypointsAddon& addon = game.addons->waypoints;
    switch (event.tag) {
        case WindowEventTag::Key:
            if (event.flag != 0 && event.a == kWaypointEscape) {
                // The flag falls before the sync, so this receiver is gone by the time the mod
                // menu opens.
                addon.list_open = false;
                sync_waypoint_receiver(game);
                addon_mod_menu_open(game);
            }
            break;
        case WindowEventTag::LeftDown: {
            // The same choice of waypoints as the drawing makes, worked out again at the click, so
            // a row under the pointer stands for the waypoint that was drawn there.
            const std::vector<uint32_t> indices = waypoints_in_world(addon.waypoints.list, addon.world_key, addon.dimension);
            const WaypointListAction action =
                waypoints_list_page_click(addon.list_open, static_cast<float>(state.width),
                                          static_cast<float>(state.height), game.input.mouse_x, game.input.mouse_y,
                                          addon.waypoints.list, indices);
            if (action.kind != WaypointListActionKind::None && action.kind != WaypointListActionKind::Close)
                sound_play_click(game.sounds);
            switch (action.kind) {
                // The result is dropped: a failed write changes nothing on the page, and the next
                // save tries again with the whole state.
                case WaypointListActionKind::ToggledVisibility: (void)waypoints_save(addon.waypoints); break;
                case WaypointListActionKind::Back:
                    sync_waypoint_receiver(game);
                    addon_mod_menu_open(game);
                    break;
                case WaypointListActionKind::New: open_new_waypoint_at_player(game); break;
                case WaypointListActionKind::Edit:
                    // The action's index counts in the full list, not in this world's shorter list
                    // of indices, so it is used on the list directly.
                    waypoint_editor_open_existing(addon.editor, action.index, addon.waypoints.list[action.index]);
                    sync_waypoint_receiver(game);
                    break;
                case WaypointListActionKind::Close: waypoint_pages_closed(game); break;
                case WaypointListActionKind::None: break;
            }
            break;
        }
        default: return addon_page_other_event(game, event);
    }
    return Routed::Taken;
}

Routed map_event(FrameState& state, GameState& game, const WindowEvent& event) {
    WaypointsAddon& addon = game.addons->waypoints;
    WorldMapView& view = addon.map_view;
    const float width = static_cast<float>(state.width), height = static_cast<float>(state.height);
    switch (event.tag) {
        case WindowEventTag::Key:
            // A key's release does nothing here but is still taken.
            if (event.flag == 0) break;
            if (event.a == kWaypointEscape || event.a == kWaypointM) {
                close_world_map(game);
                waypoint_pages_closed(game);
            } else if (event.a == kWaypointSpace) {
                // Space puts the player back in the middle of the view.
                view.centre_x = game.player.x;
                view.centre_z = game.player.z;
            }
            break;
        case WindowEventTag::LeftDown: {
            const std::optional<WorldMapWaypointAt> at =
                worldmap_handle_click(view, game.input.mouse_x, game.input.mouse_y, width, height, game.player.x,
                                      game.player.y, game.player.z, addon.map);
            // Only a chosen spot leaves the map; any other click was dealt with inside the view.
            // The map closes before the editor opens, so the two are not open together.
            if (at) {
                close_world_map(game);
                sound_play_click(game.sounds);
                open_new_waypoint(game, at->x, at->y, at->z);
            }
            break;
        }
        case WindowEventTag::LeftUp:
            view.dragging = false;
            // This case takes the release itself, so it must also end the attack, as the common
            // handler does for the other pages.
            game.input.attack_held = false;
            break;
        case WindowEventTag::RightDown: worldmap_open_menu(view, game.input.mouse_x, game.input.mouse_y, width, height); break;
        case WindowEventTag::Wheel: worldmap_zoom(view, game.input.mouse_x, game.input.mouse_y, event.fa(), width, height); break;
        default: return addon_page_other_event(game, event);
    }
    return Routed::Taken;
}

Routed waypoint_pages_route(FrameState& state, const WindowEvent& event, uint64_t) {
    GameState& game = *state.game;
    WaypointsAddon& addon = game.addons->waypoints;
    // Moves are dealt with before any page and passed on, so a map drag follows the pointer while
    // the receivers below still see the movement.
    if (event.tag == WindowEventTag::MouseMove) {
        addon_waypoints_mouse_move(game);
        return Routed::Passed;
    }
    if (addon.editor.open) return editor_event(state, game, event);
    if (addon.list_open) return list_event(state, game, event);
    if (addon.map_view.open) return map_event(state, game, event);
    return Routed::Passed;
}

// The world pass's matrix without the walk's bob: the markers only need where a point
// lands on the window, which near and far planes do not change.
WaypointCamera marker_camera(const GameState& game, float width, float height) {
    const FrameCamera& view = game.camera.view;
    WaypointCamera camera;
    // The eye is split into a whole block and the rest, which keeps the float part small and exact
    // far from the world's origin. Rounding down holds the rest between 0 and 1 on the negative
    // side too: x = -3.25 gives block -4 and rest 0.75.
    camera.origin = {static_cast<int64_t>(std::floor(view.x)), static_cast<int64_t>(std::floor(view.y)),
                     static_cast<int64_t>(std::floor(view.z))};
    const std::array<float, 3> eye{static_cast<float>(view.x - std::floor(view.x)),
                                   static_cast<float>(view.y - std::floor(view.y)),
                                   static_cast<float>(view.z - std::floor(view.z))};
    // Both sides are held to at least 1, so a window of no height does not divide by zero.
    const Mat4 projection = world_projection(view.fov, std::max(width, 1.0f) / std::max(height, 1.0f), 256, 256);
    mat4_mul(camera.view_proj, projection, world_view(view.yaw, view.pitch, eye));
    return camera;
}

// Markers belong to the free view of the world: the menu, a container, the creative screen and the
// map each hide them. The list and the editor do not.
bool markers_wanted(const GameState& game) {
    const WaypointsAddon& addon = game.addons->waypoints;
    return game.spawned && game.addons->waypoints.waypoints_active && !game.in_game_menu->open() &&
           !game.screens->container.has_value() && !game.screens->creative_open && !addon.map_view.open;
}

}  // namespace

// The loaded value replaces the whole store, so the file's path must be set before this call.
void addon_waypoints_start(WaypointsAddon& addon) { addon.waypoints = waypoints_load(addon.waypoints.file); }

std::string addon_world_key(const GameState& game) {
    // A running local world is asked first, so a server remembered from an earlier join does not
    // give its key to a singleplayer world.
    if (game.local_server) return waypoints_local_world_key(game.local_server->world.folder);
    if (game.last_server) return waypoints_server_world_key(game.last_server->host, game.last_server->port);
    return {};
}

bool addon_waypoint_pages_open(const GameState& game) { return waypoint_pages_any_open(game.addons->waypoints); }

void addon_waypoints_frame(GameState& game) {
    WaypointsAddon& addon = game.addons->waypoints;
    addon.world_key = addon_world_key(game);
    // 0 means the clock has not started. Without this the first spawned frame would measure from 0
    // and could save at once.
    if (addon.map_saved_at == 0) addon.map_saved_at = game.now_nanos;
    if (!game.spawned) return;
    // Asked every frame, so a new key or dimension reaches the map without a separate notice. An
    // empty key opens nothing.
    if (!addon.world_key.empty()) worldmap_open(addon.map, addon.world_key, addon.dimension);
    if (game.now_nanos - addon.map_saved_at >= kWorldMapSaveNanos) {
        (void)worldmap_save_dirty(addon.map);
        // The clock starts again even if the save failed, so a bad disk is tried once per interval
        // and not every frame.
        addon.map_saved_at = game.now_nanos;
    }
}

bool addon_waypoint_key(GameState& game) {
    // With the addon off the answer is false, which tells the caller that the key did nothing
    // here.
    if (!game.addons->waypoints.waypoints_active) return false;
    open_new_waypoint_at_player(game);
    // The letter of the key must not land in the name.
    game.input.swallow_next_char = true;
    return true;
}

bool addon_world_map_key(GameState& game) {
    if (!game.addons->waypoints.worldmap_active) return false;
    worldmap_view_open(game.addons->waypoints.map_view, game.player.x, game.player.z);
    release_for_page(game);
    sync_waypoint_receiver(game);
    return true;
}

void addon_waypoint_list_open(GameState& game) {
    game.addons->waypoints.list_open = true;
    game_grab_mouse(game, false);
    sync_waypoint_receiver(game);
}

void addon_waypoints_mouse_move(GameState& game) {
    WorldMapView& view = game.addons->waypoints.map_view;
    // Moves arrive for the editor and the list as well, and those have nothing to drag.
    if (!view.open) return;
    worldmap_drag_to(view, game.input.mouse_x, game.input.mouse_y);
}

void addon_waypoints_leave_world(GameState& game) {
    WaypointsAddon& addon = game.addons->waypoints;
    // The map's files may still be coming in: the writing waits for them on a thread
    // of its own, never the frame.
    worldmap_close(addon.map);
    // The next world gets a full interval before its first save.
    addon.map_saved_at = game.now_nanos;
    // All three flags fall before the single sync, which then pops the receiver. The mouse is not
    // captured, since there is no play to go back to.
    if (waypoint_pages_any_open(addon)) {
        addon.editor.open = false;
        addon.list_open = false;
        close_world_map(game);
        sync_waypoint_receiver(game);
    }
}

void addon_waypoints_end_run(GameState& game) {
    // Leaving the world starts the last write, so it has to come before the wait. The wait has a
    // limit, and its result is dropped: the run ends either way.
    addon_waypoints_leave_world(game);
    (void)worldmap_wait_saved(game.addons->waypoints.map, kWorldMapExitWaitMs);
}

void addon_waypoints_draw(GameState& game, UiDrawList& list, float width, float height) {
    WaypointsAddon& addon = game.addons->waypoints;
    // This world's waypoints, worked out once for the markers, the map and the list page.
    std::vector<uint32_t> in_world;
    // The list page can be open while the waypoints are switched off. It then still gets this
    // world's entries, but the markers and the map get the empty list.
    if (game.addons->waypoints.waypoints_active || addon.list_open)
        in_world = waypoints_in_world(addon.waypoints.list, addon.world_key, addon.dimension);
    const std::vector<uint32_t> none;
    const std::vector<uint32_t>& indices = game.addons->waypoints.waypoints_active ? in_world : none;
    const float mx = game.input.mouse_x, my = game.input.mouse_y;
    if (!indices.empty() && markers_wanted(game))
        waypoints_draw_markers(list, width, height, addon.waypoints.list, indices,
                               {game.camera.view.x, game.camera.view.y, game.camera.view.z},
                               marker_camera(game, width, height));
    if (addon.map_view.open) {
        std::vector<WorldMapMark> marks;
        for (uint32_t i : indices) {
            const Waypoint& w = addon.waypoints.list[i];
            // Half a block is added to aim at the block's middle: a waypoint at x = 10 is marked
            // at 10.5.
            marks.push_back({w.name, w.x + 0.5, w.z + 0.5, waypoint_palette(w.colour)});
        }
        worldmap_draw(addon.map_view, list, width, height, mx, my, game.player.x, game.player.z, game.yaw, marks,
                      addon.dimension);
    }
    if (addon.list_open)
        waypoints_draw_list_page(list, width, height, mx, my, addon.waypoints.list, in_world,
                                 {game.player.x, game.player.y, game.player.z});
    if (addon.editor.open) waypoint_editor_draw(addon.editor, list, width, height, mx, my);
}
