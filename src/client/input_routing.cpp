#include "client/input_routing.h"

#include "client/connection.h"
#include "client/frame_loop.h"
#include "client/game_keys.h"
#include "client/game_state.h"
#include "client/world_buttons.h"

namespace {

constexpr uint32_t kVkCtrl = 17, kVkEscape = 27, kVkF11 = 122;

// Container screens are not there yet; their place in the hand-off is kept.
bool container_open(const GameState&) { return false; }

// The in-game menu's Escape: back one page, or out of the menu from the game menu.
void menu_escape(FrameState& state, GameState& game) {
    InGameMenu& menu = game.in_game_menu;
    menu.held_slider = 255;
    menu.scroll_offset = 0;
    switch (menu.page) {
        case InGamePage::GameMenu:
            menu.page = InGamePage::None;
            state.pending_ui_actions.push_back(UiAction{UiAction::kReturnToGame, 0});
            break;
        case InGamePage::Options:
            menu.page = menu.options_from_title ? InGamePage::None : InGamePage::GameMenu;
            break;
        case InGamePage::Video:
        case InGamePage::Sound:
        case InGamePage::Controls:
            menu.page = InGamePage::Options;
            break;
        default:  // the death and the disconnected screens wait for their buttons
            break;
    }
}

// The addon pages' keys that need nothing but their open flags; the rest of each
// page's handling comes with the page.
void addon_key(GameState& game, AddonLayer layer, uint32_t code, bool down) {
    AddonPages& pages = game.addon_pages;
    if (!down) return;
    const bool escape = code == kVkEscape;
    switch (layer) {
        case AddonLayer::WaypointList:
            if (escape) pages.waypoint_list_open = false, pages.mod_menu_open = true;
            break;
        case AddonLayer::WorldMap:
            if (escape || code == 77) {
                pages.world_map_open = false;
                pages.world_map_dragging = false;
                game.input.minimap_texture_stale = true;
                game_grab_mouse(game, true);
            }
            break;
        case AddonLayer::ServerRules:
            if (escape) pages.server_rules_open = false, pages.mod_menu_open = true;
            break;
        case AddonLayer::AddonSettings:
            if (escape) pages.addon_settings_page = 255, pages.mod_menu_open = true;
            break;
        case AddonLayer::Gallery:
            if (escape) {
                pages.gallery_open = false;
                pages.mod_menu_open = true;
                game.input.minimap_texture_stale = true;
            }
            break;
        case AddonLayer::MinimapSettings:
            if (escape) pages.minimap_page_open = false, pages.mod_menu_open = true;
            break;
        default:
            break;
    }
}

void route_key(FrameState& state, const WindowEvent& event, uint64_t now) {
    const bool down = event.flag != 0;
    GameState* game = state.game;
    if (game) {
        if (event.a == kVkCtrl) game->input.ctrl_held = down;
        if (event.a == kVkShift) game->input.shift_held = down;
    }
    const AddonLayer layer = game ? addon_layer_open(game->addon_pages) : AddonLayer::None;
    if (layer != AddonLayer::None) {
        addon_key(*game, layer, event.a, down);
        return;
    }
    if (game && game->in_game_menu.open()) {
        if (down && event.a == kVkEscape) menu_escape(state, *game);
        return;
    }
    if (!game || !game->in_game) {
        // The title menu's own keys come with the title menu; F11 works there already.
        if (down && event.a == kVkF11) {
            state.options.fullscreen = !state.options.fullscreen;
            state.pending_ui_actions.push_back(UiAction::setting(setting_id::kFullscreen));
        }
        return;
    }
    // The chat, a container and the creative screen take the keys before the table.
    if (game->chat_open) {
        if (down && event.a == kVkEscape) game->chat_open = false;
        return;
    }
    if (container_open(*game) || game->creative_open) return;
    game_key(state, event.a, down, now);
}

void route_char(GameState* game) {
    if (!game || addon_layer_open(game->addon_pages) != AddonLayer::None || game->in_game_menu.open() ||
        !game->in_game)
        return;
    // The letter of the key that opened a text field is not typed into it.
    if (game->input.swallow_next_char) {
        game->input.swallow_next_char = false;
        return;
    }
    // The chat input, the container's text field and the creative search take the rest.
}

// The left or right release outside the addon pages; the mod menu lets them through.
void route_release(GameState& game, bool left) {
    if (game.in_game_menu.open()) {
        game.in_game_menu.held_slider = 255;
        game.input.attack_held = false;
        return;
    }
    if (!game.in_game) return;
    if (left) {
        world_left_release(game);
    } else {
        world_right_release(game);
    }
}

void route_button(GameState* game, WindowEventTag tag, uint64_t now) {
    if (!game) return;
    const AddonLayer layer = addon_layer_open(game->addon_pages);
    switch (tag) {
        case WindowEventTag::LeftUp:
            if (layer != AddonLayer::None && layer != AddonLayer::ModMenu) {
                game->input.attack_held = false;
                if (layer == AddonLayer::WorldMap) game->addon_pages.world_map_dragging = false;
                return;
            }
            route_release(*game, true);
            return;
        case WindowEventTag::RightUp:
            if (layer != AddonLayer::None && layer != AddonLayer::ModMenu) {
                game->input.use_started = false;
                return;
            }
            route_release(*game, false);
            return;
        case WindowEventTag::MiddleDown:
            // The addon pages never see the middle button.
            if (game->in_game_menu.open() || !game->in_game) return;
            if (!container_open(*game) && !game->creative_open) world_middle_press(*game);
            return;
        default:
            break;
    }
    // The presses: the pages' and the menus' clicks come with them.
    if (layer != AddonLayer::None || game->in_game_menu.open() || !game->in_game) return;
    if (container_open(*game) || game->creative_open) return;
    if (tag == WindowEventTag::LeftDown) {
        world_left_press(*game, now);
    } else {
        world_right_press(*game, now);
    }
}

void route_wheel(GameState* game, float notches) {
    if (!game || addon_layer_open(game->addon_pages) != AddonLayer::None || game->in_game_menu.open() ||
        !game->in_game)
        return;
    // The chat's scrolling and the creative screen's come with them.
    if (game->chat_open || container_open(*game) || game->creative_open) return;
    world_wheel(*game, notches);
}

void focus_lost(FrameState& state, GameState& game) {
    InputState& input = game.input;
    AddonPages& pages = game.addon_pages;
    game.in_game_menu.held_slider = 255;
    input.held_keys.fill(false);
    if (pages.hud_editor_open) {
        pages.hud_editor_open = false;
        pages.hud_pressed_element = 255;
    }
    pages.minimap_page_open = false;
    pages.waypoint_list_open = false;
    game.switcher_open = false;
    if (pages.world_map_open) {
        pages.world_map_open = false;
        pages.world_map_dragging = false;
        input.minimap_texture_stale = true;
    }
    input.f3_held = false;
    state.focused = false;
    if (game.spawned && !game.in_game_menu.open() && !game.creative_open && !game.chat_open &&
        !container_open(game)) {
        game.in_game_menu = in_game_menu_game_page();
        game_grab_mouse(game, false);
    }
}

}  // namespace

void input_frame_begin(FrameState& state, FrameIo& io) {
    if (GameState* game = state.game) {
        // The waypoints and the world map come with their addons, which are never active yet.
        game->input.waypoints_active = false;
        game->input.worldmap_active = false;
    }
    state.events.clear();
    io.pump_events(state.events);
    if (GameState* game = state.game) game->switcher_start_mode = switcher_start_mode_of(*game);
}

bool input_route_event(FrameState& state, const WindowEvent& event, uint64_t now_nanos) {
    GameState* game = state.game;
    switch (event.tag) {
        case WindowEventTag::Close:
            return false;
        case WindowEventTag::Resize:
            break;
        case WindowEventTag::Focus:
            if (event.flag != 0) {
                state.focused = true;
            } else if (game) {
                focus_lost(state, *game);
            } else {
                state.focused = false;
            }
            break;
        case WindowEventTag::Key:
            route_key(state, event, now_nanos);
            break;
        case WindowEventTag::RawMouse:
            // Whatever is open: the pointer is only grabbed while the camera may turn.
            if (game && game->mouse_grabbed) mouse_look(*game, state.options, event.fa(), event.fb());
            break;
        case WindowEventTag::LeftDown:
        case WindowEventTag::LeftUp:
        case WindowEventTag::RightDown:
        case WindowEventTag::RightUp:
        case WindowEventTag::MiddleDown:
            route_button(game, event.tag, now_nanos);
            break;
        case WindowEventTag::Wheel:
            route_wheel(game, event.fa());
            break;
        case WindowEventTag::MouseMove:
            // The switcher's hover, the pages' drags and the menu's slider come with them.
            if (game) game->input.mouse_x = event.fa(), game->input.mouse_y = event.fb();
            break;
        case WindowEventTag::Char:
            route_char(game);
            break;
    }
    return true;
}

bool input_drain_events(FrameState& state, uint64_t now_nanos) {
    for (const WindowEvent& event : state.events)
        if (!input_route_event(state, event, event.time_nanos != 0 ? event.time_nanos : now_nanos)) return false;
    return true;
}
