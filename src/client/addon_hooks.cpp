#include "client/addon_hooks.h"

#include "client/addon_dragonfight.h"
#include "client/addon_frame_hooks.h"
#include "client/addon_hud.h"
#include "client/addon_minimap.h"
#include "client/addon_pages.h"
#include "client/addon_screenshots.h"
#include "client/addon_waypoints.h"
#include "client/addon_world_map.h"
#include "platform/window.h"
#include "render/post_process.h"
#include "render/world_renderer.h"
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
    // The hurt tilt, then the fight's shake, in front of the view's base matrix.
    h.view = {addon_hurt_tilt,
              [](const GameState& game, float, Mat4& view) { dragonfight_shake_view(game, view); }};
    h.world_effects = {dragonfight_append_effects};
    // Motion blur runs every frame: switched off it only drops a kept image.
    h.post_process = {
        [](const GameState& game, WorldRenderer& renderer, uint32_t width, uint32_t height) {
            const MotionBlurFrame blur = addon_motion_blur_frame(game);
            motion_blur_apply(renderer.gl, renderer.motion_blur, width, height, blur.on, blur.strength);
        },
        dragonfight_post_process,
    };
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
