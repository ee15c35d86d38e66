/*
 * Answers, from the addon settings and the key state, what a frame or tick should change in the
 * plain game. Most answers start from the plain value and return it untouched when the addon is
 * off, so callers can ask without checking first. The functions keep no state of their own: the
 * sprint and sneak toggles live in the addon state, the zoom target in the game state, and the
 * chat options are copied into the chat. Calls do not depend on one another, except that the zoom
 * wheel works on a zoom already under way.
 */
#include "client/addon_frame_hooks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "addons/addon_catalogue.h"
#include "client/addon_pages.h"
#include "client/frame_loop.h"
#include "client/game_sound.h"
#include "hud/chat_screen.h"
#include "hud/gui_state.h"
#include "menu/in_game_menu.h"
#include "render/mat4_ops.h"

namespace {

// Settings are stored as floats, so a switch counts as on from 0.5 upward.
bool hook_setting_on(const GameState& game, std::string_view key) {
    return addon_setting_get(game.addons->settings, key) >= 0.5f;
}

// Degrees of the full hurt tilt.
constexpr float kHurtTiltDegrees = 14.0f;

// The outline addon's look from its settings: the palette colour, alpha 0.6 for the
// black entry and 0.95 for the others, the thickness setting x 1.25.
OutlineStyle outline_style_from_settings(const AddonSettings& settings) {
    const UiColor& c = kSettingPalette[addon_palette_index(addon_setting_get(settings, "outline.color"))];
    OutlineStyle style;
    style.colour = {c.r, c.g, c.b};
    // Black is recognised by its channel sum: an entry of 0.03, 0.03, 0.03 sums to 0.09 and gets
    // 0.6 as well.
    style.alpha = c.r + c.g + c.b < 0.1f ? 0.6f : 0.95f;
    style.thickness = addon_setting_get(settings, "outline.thickness") * 1.25f;
    return style;
}

}  // namespace

OutlineHooks addon_outline_hooks(const GameState& game) {
    OutlineHooks hooks;
    // Leaves the style empty, which means the plain outline, and the tint at its default red of
    // strength 0.4.
    if (!game_addon_active(game, addon_index::kOutline)) return hooks;
    const AddonSettings& settings = game.addons->settings;
    hooks.style = outline_style_from_settings(settings);
    const UiColor& c = kSettingPalette[addon_palette_index(addon_setting_get(settings, "outline.hit_color"))];
    // The strength setting is a percentage of 0.6: 100 gives 0.6 and 50 gives 0.3, so the flash
    // leaves the entity's texture visible.
    hooks.hit_tint = {c.r, c.g, c.b, addon_setting_get(settings, "outline.hit_strength") / 100.0f * 0.6f};
    return hooks;
}

EntitySwitches addon_entity_switches(const GameState& game) {
    EntitySwitches out;
    out.item_physics = game_addon_active(game, addon_index::kItemPhysics);
    out.hit_flash = game_addon_active(game, addon_index::kHits) && hook_setting_on(game, "hits.entities");
    return out;
}

void addon_chat_settings_frame(GameState& game) {
    ChatState& chat = game.gui.chat;
    if (!game_addon_active(game, addon_index::kChat)) {
        // Cleared on each call, so options left from an earlier frame end as soon as the addon is
        // switched off.
        chat.timestamps = chat.merge = false;
        chat.highlight_name.reset();
        return;
    }
    chat.timestamps = hook_setting_on(game, "chat.timestamps");
    chat.merge = hook_setting_on(game, "chat.merge");
    if (hook_setting_on(game, "chat.highlight") && !game.player_name.empty()) {
        // Compared first, so the string is not assigned again each frame.
        if (chat.highlight_name != game.player_name) chat.highlight_name = game.player_name;
    } else {
        chat.highlight_name.reset();
    }
}

void addon_hurt_tilt(const GameState& game, float partial_tick, Mat4& view) {
    if (!game.in_game || game.hurt_time < 1 || !game_addon_active(game, addon_index::kHits) ||
        !hook_setting_on(game, "hits.self"))
        return;
    // The countdown in ticks becomes a smooth 1 to 0, held at 0 from below. With hurt_time 8 and
    // partial_tick 0.5, t is 0.75, its fourth power 0.316, s about 0.84 and the tilt about 11.7
    // degrees. At t = 1 and t = 0 the sine is zero, so the view starts and ends level.
    const float t = std::max(static_cast<float>(game.hurt_time) - partial_tick, 0.0f) / 10.0f;
    const float s = std::sin(t * t * t * t * std::numbers::pi_v<float>);
    const float k = game_addon_active(game, addon_index::kOutline)
                        ? addon_setting_get(game.addons->settings, "outline.shake") / 100.0f
                        : 1.0f;
    const float a = game.hurt_direction;
    // The roll happens between a turn by the hurt direction and its reverse, so the view leans
    // towards one side without also turning.
    Mat4 tilt = mat4_rotation_y(-a);
    mat4_then(tilt, mat4_rotation_z(-kHurtTiltDegrees * s * k));
    mat4_then(tilt, mat4_rotation_y(a));
    mat4_mul(view, tilt, view);
}

bool addon_chat_copy_press(FrameState& state, GameState& game) {
    if (!game_addon_active(game, addon_index::kChat) ||
        addon_setting_get(game.addons->settings, "chat.copy") < 0.5f)
        return false;
    const std::optional<std::string> line =
        chat_line_at(game.gui.chat, state.width, state.height, game.gui.gui_scale, game.input.mouse_x, game.input.mouse_y);
    // A miss is still reported as taken, so the press goes no further.
    if (!line) return true;
    if (game.clipboard_set) game.clipboard_set(*line);
    sound_play_click(game.sounds);
    hud_set_action_bar(game.gui, "Gekopieerd", game.now_nanos);
    return true;
}

void addon_fullbright(const GameState& game, FrameEnvironment& environment) {
    if (game_addon_active(game, addon_index::kFullbright)) environment.gamma = environment.night_vision = 1.0f;
}

bool addon_zoom_wanted(const GameState& game) {
    constexpr uint32_t kZoomKey = 67;  // C
    return game.mouse_grabbed && !game.gui.creative_open && !game.gui.chat.open && game.input.held_keys[kZoomKey] &&
           game_addon_active(game, addon_index::kZoom);
}

bool addon_zoom_wheel(GameState& game, float notches) {
    constexpr uint32_t kZoomKey = 67;  // C
    // Tied to the zoom really showing, not to the addon's switch; otherwise the wheel is left to
    // its other uses.
    if (!(game.zoom_current > 1.05f && game.input.held_keys[kZoomKey])) return false;
    // Just the sign of notches counts. The factors are inverses, so 4 goes to 5 and back to 4,
    // except at the limits: 45 stops at 50 and then returns to 40.
    game.zoom_target = std::clamp(game.zoom_target * (notches > 0 ? 1.25f : 0.8f), 1.5f, 50.0f);
    return true;
}

bool addon_freelook_wanted(const GameState& game) {
    constexpr uint32_t kFreelookKey = 18;  // Alt
    return game.input.held_keys[kFreelookKey] && game_addon_active(game, addon_index::kFreelook);
}

void addon_movement_toggles(GameState& game, const MovementKeys& keys, MovementInput& input) {
    const bool toggle_sprint = game_addon_active(game, addon_index::kToggleSprint);
    const bool toggle_sneak = game_addon_active(game, addon_index::kToggleSneak);
    AddonState& addons = *game.addons;
    // Flips on the tick the key goes down, not while it stays down. With the addon off the XOR
    // changes nothing, so the stored toggle survives until the addon is on again.
    if (keys.sprint && !keys.sprint_before) addons.sprint_toggled ^= toggle_sprint;
    if (keys.sneak && !keys.sneak_before) addons.sneak_toggled ^= toggle_sneak;
    // The toggle can add movement but not remove it: a key held down still works while its toggle
    // is off.
    input.sneak = input.sneak || (addons.sneak_toggled && toggle_sneak);
    input.sprint = input.sprint || (addons.sprint_toggled && toggle_sprint);
}

MotionBlurFrame addon_motion_blur_frame(const GameState& game) {
    if (!game.in_game || !game.spawned || game.in_game_menu->open() || game.addons->waypoints.map_view.open ||
        !game_addon_active(game, addon_index::kMotionBlur))
        return {};
    return {true, addon_setting_get(game.addons->settings, "motionblur.strength") / 100.0f};
}
