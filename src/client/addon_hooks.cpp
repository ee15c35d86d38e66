#include "client/addon_hooks.h"

#include "client/addon_dragonfight.h"
#include "client/addon_hud.h"
#include "client/addon_minimap.h"
#include "client/addon_pages.h"
#include "client/addon_screenshots.h"
#include "client/addon_waypoints.h"
#include "client/addon_world_map.h"
#include "platform/window.h"
#include "ui/draw_list.h"

namespace {

// Every addon's hooks, each list in the order its callers run them.
AddonHooks addon_hooks_in_order() {
    AddonHooks h;
    // The screenshot writers' results reach the chat with the frame's other news.
    h.after_messages = {addon_screenshots_frame};
    h.after_camera = {[](GameState& game, const AddonFrame& frame) { dragonfight_frame_step(game, frame.frame_delta); }};
    // The waypoints, then the minimap's tiles and the world map that takes the rebuilt
    // ones, then the HUD's elements.
    h.interface = {
        [](GameState& game, const AddonFrame&) { addon_waypoints_frame(game); },
        [](GameState& game, const AddonFrame& frame) {
            addon_world_map_frame(game, addon_minimap_step(game, frame.now_nanos), frame.width, frame.height);
        },
        [](GameState& game, const AddonFrame& frame) { addon_hud_frame(game, frame.fps, frame.now_nanos); },
    };
    h.tick = {dragonfight_tick_step};
    h.sky = {dragonfight_tint_sky};
    h.view = {dragonfight_shake_view};
    h.world_effects = {dragonfight_append_effects};
    h.post_process = {dragonfight_post_process};
    // The addon's crosshair blends normally; the standard sprite, drawn when no hook
    // takes the layer, inverts.
    h.crosshair = {[](const GameState& game, UiDrawList& layer, const AddonFrame& frame, bool debug_shown) {
        if (!addon_custom_crosshair_wanted(game, debug_shown)) return false;
        ui_clear(layer);
        layer.invert = false;
        addon_draw_custom_crosshair(game, layer, frame.width, frame.height);
        return true;
    }};
    h.chat_line = {autogg_chat_line};
    h.explosion = {dragonfight_explosion_step};
    h.key_down = {[](GameState& game, uint32_t key) { return key == kVkRightShift && addon_right_shift(game); }};
    h.focus_lost = {addon_pages_focus_lost};
    return h;
}

}  // namespace

const AddonHooks& addon_hooks() {
    static const AddonHooks hooks = addon_hooks_in_order();
    return hooks;
}
