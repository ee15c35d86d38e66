#include "client/addon_game_hooks.h"

#include "addons/dragonfight_view.h"
#include "client/addon_contexts.h"
#include "client/addon_chat_copy.h"
#include "client/addon_hud.h"
#include "client/addon_minimap.h"
#include "client/addon_pages.h"
#include "client/addon_screenshots.h"
#include "client/addon_waypoints.h"
#include "client/addon_world_map.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"
#include "menu/in_game_menu.h"
#include "platform/window.h"
#include "ui/draw_list.h"

namespace {

// Every addon's hooks, each list in the order its callers run them.
AddonGameHooks addon_game_hooks_in_order() {
    AddonGameHooks h;
    // The screenshot writers' results reach the chat with the frame's other news.
    h.after_messages = {addon_screenshots_frame};
    // The waypoints, then the minimap's tiles and the world map that takes the rebuilt
    // ones, then the HUD's elements.
    h.interface = {
        [](GameState& game, const AddonFrame&) { addon_waypoints_frame(game); },
        [](GameState& game, const AddonFrame& frame) {
            addon_world_map_frame(game, addon_minimap_step(game, frame.now_nanos), frame.width, frame.height);
        },
        [](GameState& game, const AddonFrame& frame) { addon_hud_frame(game, frame.fps, frame.now_nanos); },
    };
    h.under_chat = {[](GameState& game, UiDrawList& list, const AddonFrame& frame) {
        addon_hud_draw(game, list, frame.width, frame.height);
    }};
    // The fight's cards (while no menu or container screen is open), then the
    // waypoints' markers with the map and the list page.
    h.over_hud = {
        [](GameState& game, UiDrawList& list, const AddonFrame& frame) {
            if (!game.spawned || game.in_game_menu->open() || game.screens->container || game.screens->creative_open) return;
            dragonfight_draw_cards(addon_switches(game), *game.dragon_fight, list, uint32_t(frame.width),
                                   uint32_t(frame.height));
        },
        [](GameState& game, UiDrawList& list, const AddonFrame& frame) {
            addon_waypoints_draw(game, list, frame.width, frame.height);
        },
    };
    // The addon pages lie over the menu, the rules notice over the HUD.
    h.over_menu = {[](GameState& game, UiDrawList& list, const AddonFrame& frame) {
        addon_pages_draw(game, list, frame.width, frame.height);
    }};
    h.capture = {addon_screenshot_capture};
    h.world_left = {addon_waypoints_leave_world};
    h.run_end = {addon_waypoints_end_run};
    h.key_down = {[](GameState& game, uint32_t key) { return key == kVkRightShift && addon_right_shift(game); }};
    h.play_key = {[](GameState& game, KeyAction action) {
        if (action == KeyAction::Waypoint) return addon_waypoint_key(game);
        if (action == KeyAction::WorldMap) return addon_world_map_key(game);
        return false;
    }};
    h.focus_lost = {addon_pages_focus_lost};
    h.chat_press = {addon_chat_copy_press};
    return h;
}

}  // namespace

const AddonGameHooks& addon_game_hooks() {
    static const AddonGameHooks hooks = addon_game_hooks_in_order();
    return hooks;
}
