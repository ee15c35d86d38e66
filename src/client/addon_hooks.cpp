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
#include "render/entity_pass.h"
#include "render/post_process.h"
#include "render/world_renderer.h"
#include "ui/draw_list.h"
#include "ui/ui_renderer.h"

namespace {

// Every addon's hooks, each list in the order its callers run them.
AddonHooks addon_hooks_in_order() {
    AddonHooks h;
    // B and M work only while their addons are on, in a world the player spawned in.
    h.frame_begin = {[](GameState& game) {
        game.input.waypoints_active = game.spawned && game_addon_active(game, addon_index::kWaypoints);
        game.input.worldmap_active = game.spawned && game_addon_active(game, addon_index::kWorldmap);
    }};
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
    h.under_chat = {[](GameState& game, UiDrawList& list, const AddonFrame& frame) {
        addon_hud_draw(game, list, frame.width, frame.height);
    }};
    // The fight's cards, then the waypoints' markers with the map and the list page.
    h.over_hud = {
        [](GameState& game, UiDrawList& list, const AddonFrame& frame) {
            dragonfight_draw_cards(game, list, uint32_t(frame.width), uint32_t(frame.height));
        },
        [](GameState& game, UiDrawList& list, const AddonFrame& frame) {
            addon_waypoints_draw(game, list, frame.width, frame.height);
        },
    };
    // The addon pages lie over the menu, the rules notice over the HUD.
    h.over_menu = {[](GameState& game, UiDrawList& list, const AddonFrame& frame) {
        addon_pages_draw(game, list, frame.width, frame.height);
    }};
    // The gallery's thumbnails, the minimap's and the world map's images share the
    // interface's map texture; only one of them has news in a frame that shows it.
    h.textures = {
        addon_gallery_upload,
        [](GameState& game, UiDrawList& list, const GlFunctions& gl) {
            if (const std::span<const uint8_t> pixels = addon_minimap_take_upload(game); !pixels.empty())
                ui_upload_map_texture_256(list, gl, pixels);
        },
        [](GameState& game, UiDrawList& list, const GlFunctions& gl) {
            if (const WorldMapUpload map = addon_world_map_take_upload(game); !map.pixels.empty())
                ui_upload_map_texture(list, gl, map.width, map.height, map.pixels);
        },
    };
    h.capture = {addon_screenshot_capture};
    h.tick = {dragonfight_tick_step};
    h.movement = {addon_movement_toggles};
    h.freelook = {addon_freelook_wanted};
    // The waypoints learn the dimension's name before the minimap starts its new world.
    h.world_joined = {
        [](GameState& game, std::string_view dimension_name) { game.addons->waypoints.dimension = dimension_name; },
        [](GameState& game, std::string_view) { addon_minimap_world_joined(game); },
    };
    h.chunk_loaded = {addon_minimap_chunk_loaded};
    h.chunk_unloaded = {addon_minimap_chunk_unloaded};
    h.blocks_changed = {addon_minimap_blocks_changed};
    h.death = {addon_waypoints_death};
    h.world_left = {addon_waypoints_leave_world};
    h.run_end = {addon_waypoints_end_run};
    h.sky = {dragonfight_tint_sky};
    h.environment = {addon_fullbright};
    h.zoom = {addon_zoom_wanted};
    h.before_world = {
        [](GameState& game, WorldRenderer& renderer) {
            const OutlineHooks look = addon_outline_hooks(game);
            renderer.outline_style = look.style;
            renderer.hit_tint = look.hit_tint;
        },
        [](GameState& game, WorldRenderer&) { addon_chat_settings_frame(game); },
    };
    h.entity_pass = {[](const GameState& game, EntityRenderContext& context) {
        const EntitySwitches switches = addon_entity_switches(game);
        context.item_physics = switches.item_physics;
        context.hit_flash = switches.hit_flash;
    }};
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
    h.play_key = {[](GameState& game, KeyAction action) {
        if (action == KeyAction::Waypoint) return addon_waypoint_key(game);
        if (action == KeyAction::WorldMap) return addon_world_map_key(game);
        return false;
    }};
    h.focus_lost = {addon_pages_focus_lost};
    h.wheel = {addon_zoom_wheel};
    h.chat_press = {addon_chat_copy_press};
    return h;
}

}  // namespace

const AddonHooks& addon_hooks() {
    static const AddonHooks hooks = addon_hooks_in_order();
    return hooks;
}
