#include "client/addon_contexts.h"

#include "addons/addon_state.h"
#include "addons/server_rules.h"
#include "client/addon_waypoints.h"
#include "client/game_log.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"
#include "menu/in_game_menu.h"

namespace {

const SessionHandles* session_of(const GameState& game) { return game.play_sender ? &*game.play_sender : nullptr; }

}  // namespace

AddonSwitches addon_switches(const GameState& game) { return AddonSwitches{*game.addons, *game.server_rules}; }

FrameBeginContext addon_frame_begin_context(GameState& game) {
    return FrameBeginContext{*game.addons, *game.server_rules, game.spawned};
}

AfterCameraContext addon_after_camera_context(GameState& game, float frame_delta) {
    return AfterCameraContext{addon_switches(game), *game.dragon_fight, game.gui.dragon_bar, frame_delta,
                              game.now_nanos};
}

TickContext addon_tick_context(GameState& game, std::vector<AddonSound>& sounds) {
    return TickContext{addon_switches(game), *game.dragon_fight, game.entities,   game.player, session_of(game),
                       game.particles,       game.blocks.get(),  sounds};
}

void addon_play_sounds(const GameState& game, const std::vector<AddonSound>& sounds) {
    for (const AddonSound& sound : sounds)
        sound_play_event(game.sounds, SoundRequest{sound.event, sound.position, sound.volume, sound.pitch, sound.category});
}

MovementContext addon_movement_context(GameState& game, const MovementKeys& keys, MovementInput& input) {
    return MovementContext{*game.addons, *game.server_rules, keys, input};
}

HeldKeysContext addon_held_keys_context(const GameState& game) {
    return HeldKeysContext{addon_switches(game), game.input.held_keys, game.mouse_grabbed, game.gui, *game.screens};
}

WheelContext addon_wheel_context(GameState& game, float notches) {
    return WheelContext{game.input.held_keys, notches, game.zoom_current, game.zoom_target};
}

ExplosionContext addon_explosion_context(GameState& game, const Vec3d& centre) {
    return ExplosionContext{addon_switches(game), *game.dragon_fight, game.player, centre};
}

WorldJoinedContext addon_world_joined_context(GameState& game, std::string_view dimension_name) {
    return WorldJoinedContext{*game.addons, dimension_name};
}

ChatLineContext addon_chat_line_context(GameState& game, std::string_view line) {
    return ChatLineContext{addon_switches(game), line, session_of(game), game.autogg_last_reply, game.now_nanos};
}

TexturesContext addon_textures_context(GameState& game, UiDrawList& list, const GlFunctions& gl) {
    return TexturesContext{*game.addons, list, gl};
}

DeathContext addon_death_context(GameState& game) {
    return DeathContext{*game.addons, *game.server_rules, addon_world_key(game), game.player};
}

SkyContext addon_sky_context(const GameState& game, EnvironmentAttributes& attributes) {
    return SkyContext{addon_switches(game), *game.dragon_fight, attributes};
}

LightContext addon_light_context(const GameState& game, float& gamma, float& night_vision) {
    return LightContext{addon_switches(game), gamma, night_vision};
}

ViewContext addon_view_context(const GameState& game, float partial_tick, Mat4& view) {
    return ViewContext{addon_switches(game), *game.dragon_fight, game.in_game,  game.spawned,
                       game.hurt_time,       game.hurt_direction, partial_tick, view};
}

WorldEffectsContext addon_world_effects_context(const GameState& game, WorldRenderer& renderer,
                                                const FrameCamera& camera) {
    return WorldEffectsContext{addon_switches(game), *game.dragon_fight, renderer, camera};
}

PostProcessContext addon_post_process_context(const GameState& game, WorldRenderer& renderer, uint32_t width,
                                              uint32_t height) {
    return PostProcessContext{addon_switches(game), *game.dragon_fight, game.in_game, game.spawned,
                              game.in_game_menu->open(), renderer, width, height, game_log_line};
}

BeforeWorldContext addon_before_world_context(GameState& game, WorldRenderer& renderer) {
    return BeforeWorldContext{addon_switches(game), renderer, game.gui.chat, game.player_name};
}

EntityPassContext addon_entity_pass_context(const GameState& game, EntityRenderContext& context) {
    return EntityPassContext{addon_switches(game), context};
}

CrosshairContext addon_crosshair_context(const GameState& game, UiDrawList& layer, float width, float height,
                                         bool debug_shown) {
    return CrosshairContext{addon_switches(game), game.gui, *game.screens, layer,
                            width,                height,           debug_shown,
                            game.in_game_menu->open(), game.freelook_active, game.game_mode,
                            game.perspective,     game.crosshair_targets_living};
}
