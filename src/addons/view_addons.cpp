/*
 * Turns the addons' switches and settings into the values a frame uses. view_addons_hooks, at the
 * end, appends the functions here to the hook lists; a hook gets a context and either returns its
 * answer or writes it through the context. State that has to outlast a call lives outside these
 * functions: the toggles in AddonState, the zoom target behind its context, the chat's options in
 * ChatState and the outline's look in the renderer. Options kept there are written back to their
 * plain values when the addon is off, so nothing lingers from an earlier frame.
 */
#include "addons/view_addons.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "addons/addon_state.h"
#include "addons/custom_crosshair.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"
#include "render/entity_pass.h"
#include "render/mat4_ops.h"
#include "render/post_process.h"
#include "render/world_renderer.h"
#include "ui/draw_list.h"
#include "world/player_tick.h"

namespace {

// Degrees of the full hurt tilt.
constexpr float kHurtTiltDegrees = 14.0f;
constexpr uint32_t kZoomKey = 67;      // C
constexpr uint32_t kFreelookKey = 18;  // Alt

// The outline addon's look from its settings: the palette colour, alpha 0.6 for the
// black entry and 0.95 for the others, the thickness setting x 1.25.
OutlineStyle outline_style_from_settings(const AddonSettings& settings) {
    const UiColor& c = kSettingPalette[addon_palette_index(addon_setting_get(settings, "outline.color"))];
    OutlineStyle style;
    style.colour = {c.r, c.g, c.b};
    // The channels are summed and held against 0.1 rather than compared with zero, so a nearly
    // black entry counts as black too: 0.02 + 0.02 + 0.03 = 0.07 gives alpha 0.6.
    style.alpha = c.r + c.g + c.b < 0.1f ? 0.6f : 0.95f;
    style.thickness = addon_setting_get(settings, "outline.thickness") * 1.25f;
    return style;
}

// Sets the chat's options anew on each call, so a changed setting takes hold at the next one. With
// the addon off they are cleared rather than left alone, since ChatState would otherwise keep the
// last values.
void chat_options(const BeforeWorldContext& c) {
    ChatState& chat = c.chat;
    if (!addon_on(c.on, addon_index::kChat)) {
        chat.timestamps = chat.merge = false;
        chat.highlight_name.reset();
        return;
    }
    chat.timestamps = addon_value_on(c.on, "chat.timestamps");
    chat.merge = addon_value_on(c.on, "chat.merge");
    if (addon_value_on(c.on, "chat.highlight") && !c.player_name.empty()) {
        // An unset highlight_name differs from any name, so the first call assigns; after that the
        // string is built again only when the player's name changes.
        if (chat.highlight_name != c.player_name) chat.highlight_name = std::string(c.player_name);
    } else {
        chat.highlight_name.reset();
    }
}

// The screen checks keep a C typed into the chat or the creative screen from zooming the view.
bool zoom_wanted(const HeldKeysContext& c) {
    return c.mouse_grabbed && !c.screens.creative_open && !c.gui.chat.open && c.held_keys[kZoomKey] &&
           addon_on(c.on, addon_index::kZoom);
}

// While the zoom zooms (C held), the wheel changes how far, 1.5 to 50.
bool zoom_wheel(const WheelContext& c) {
    if (!(c.zoom_current > 1.05f && c.held_keys[kZoomKey])) return false;
    // The steps multiply, so one notch up and one down cancel: 4 becomes 5, then 4 again. At the
    // limits they do not: 45 up stops at 50 instead of 56.25, and down from there gives 40.
    c.zoom_target = std::clamp(c.zoom_target * (c.notches > 0 ? 1.25f : 0.8f), 1.5f, 50.0f);
    return true;
}

bool freelook_wanted(const HeldKeysContext& c) {
    return c.held_keys[kFreelookKey] && addon_on(c.on, addon_index::kFreelook);
}

// Toggle sprint and toggle sneak: a press of the key flips its toggle, which holds the
// movement on until the next press, also while a screen has the input.
void movement_toggles(const MovementContext& c) {
    const AddonSwitches on{c.addons, c.rules};
    const bool toggle_sprint = addon_on(on, addon_index::kToggleSprint);
    const bool toggle_sneak = addon_on(on, addon_index::kToggleSneak);
    AddonState& addons = c.addons;
    // Only the change from up to down flips the toggle; a key held down does not flip it again.
    // With the addon off the right side is false, and the exclusive or leaves the toggle as it
    // was.
    if (c.keys.sprint && !c.keys.sprint_before) addons.sprint_toggled ^= toggle_sprint;
    if (c.keys.sneak && !c.keys.sneak_before) addons.sneak_toggled ^= toggle_sneak;
    // The toggle adds to the held key and never takes it away. The addon is asked again here
    // because a toggle left on stays stored: it has no effect while the addon is off and counts
    // again once it is back on.
    c.input.sneak = c.input.sneak || (addons.sneak_toggled && toggle_sneak);
    c.input.sprint = c.input.sprint || (addons.sprint_toggled && toggle_sprint);
}

// The addon's crosshair blends normally; the standard sprite, drawn when no hook takes
// the layer, inverts.
bool custom_crosshair(const CrosshairContext& c) {
    // Asked before the layer is touched, so a refusal leaves the layer as it was for the standard
    // sprite.
    if (!addon_custom_crosshair_wanted(c)) return false;
    ui_clear(c.layer);
    c.layer.invert = false;
    hud_draw_custom_crosshair(c.layer, c.width / 2, c.height / 2, custom_crosshair_scale(c.width, c.height),
                              c.on.addons.settings, c.targets_living);
    return true;
}

}  // namespace

// With the addon off the defaults of OutlineHooks come back: no style, and a red hurt flash of
// strength 0.4.
OutlineHooks addon_outline_hooks(const AddonSwitches& on) {
    OutlineHooks hooks;
    if (!addon_on(on, addon_index::kOutline)) return hooks;
    const AddonSettings& settings = on.addons.settings;
    hooks.style = outline_style_from_settings(settings);
    const UiColor& c = kSettingPalette[addon_palette_index(addon_setting_get(settings, "outline.hit_color"))];
    // The strength setting is a percentage of 0.6, so 100 gives 0.6 and 50 gives 0.3.
    hooks.hit_tint = {c.r, c.g, c.b, addon_setting_get(settings, "outline.hit_strength") / 100.0f * 0.6f};
    return hooks;
}

EntitySwitches addon_entity_switches(const AddonSwitches& on) {
    EntitySwitches out;
    out.item_physics = addon_on(on, addon_index::kItemPhysics);
    out.hit_flash = addon_on(on, addon_index::kHits) && addon_value_on(on, "hits.entities");
    return out;
}

void addon_hurt_tilt(const ViewContext& c) {
    if (!c.in_game || c.hurt_time < 1 || !addon_on(c.on, addon_index::kHits) || !addon_value_on(c.on, "hits.self"))
        return;
    // The partial tick makes the countdown run smoothly between ticks: hurt_time 8 at partial tick
    // 0.5 gives t = 0.75. The lower bound keeps t from going negative.
    const float t = std::max(static_cast<float>(c.hurt_time) - c.partial_tick, 0.0f) / 10.0f;
    // The fourth power puts the swing early in the countdown. At t = 1 the sine is that of pi, so
    // the view starts level; it peaks near t = 0.84 and settles to level at 0. For t = 0.75, s is
    // about 0.84, a tilt of some 11.7 degrees at full strength.
    const float s = std::sin(t * t * t * t * std::numbers::pi_v<float>);
    const float k = addon_on(c.on, addon_index::kOutline) ? addon_value(c.on, "outline.shake") / 100.0f : 1.0f;
    const float a = c.hurt_direction;
    // The roll about z stands between a turn by -a and the turn back by a, which moves its axis to
    // the direction of the hit. Without the two turns each hit would roll the view the same way;
    // with a = 0 they cancel and a plain roll remains.
    Mat4 tilt = mat4_rotation_y(-a);
    mat4_then(tilt, mat4_rotation_z(-kHurtTiltDegrees * s * k));
    mat4_then(tilt, mat4_rotation_y(a));
    mat4_mul(c.view, tilt, c.view);
}

// A refused blur is the default frame, off with strength 0, which the post_process hook still
// hands to motion_blur_apply.
MotionBlurFrame addon_motion_blur_frame(const PostProcessContext& c) {
    if (!c.in_game || !c.spawned || c.menu_open || c.on.addons.waypoints.map_view.open ||
        !addon_on(c.on, addon_index::kMotionBlur))
        return {};
    return {true, addon_value(c.on, "motionblur.strength") / 100.0f};
}

bool addon_custom_crosshair_wanted(const CrosshairContext& c) {
    constexpr uint8_t kSpectator = 3;
    const bool screens = c.gui.chat.open || c.screens.container.has_value() || c.screens.creative_open;
    return addon_on(c.on, addon_index::kCrosshair) && !c.menu_open && !screens && !c.debug_shown &&
           c.game_mode != kSpectator && !addon_pages_open(c.on.addons.pages) && c.perspective == 0 &&
           !c.freelook_active;
}

// Appends without looking for earlier entries, so call it once per AddonHooks. Were
// movement_toggles run twice for one key press, the second flip would undo the first.
void view_addons_hooks(AddonHooks& hooks) {
    hooks.movement.push_back(movement_toggles);
    hooks.freelook.push_back(freelook_wanted);
    hooks.zoom.push_back(zoom_wanted);
    hooks.wheel.push_back(zoom_wheel);
    hooks.light.push_back([](const LightContext& c) {
        // With the addon off nothing is written, so the gamma and night vision already in the
        // context stand.
        if (addon_on(c.on, addon_index::kFullbright)) c.gamma = c.night_vision = 1.0f;
    });
    // Written with the addon off as well: the default look then replaces the style and tint the
    // renderer still holds from before.
    hooks.before_world.push_back([](const BeforeWorldContext& c) {
        const OutlineHooks look = addon_outline_hooks(c.on);
        c.renderer.outline_style = look.style;
        c.renderer.hit_tint = look.hit_tint;
    });
    hooks.before_world.push_back(chat_options);
    hooks.entity_pass.push_back([](const EntityPassContext& c) {
        const EntitySwitches switches = addon_entity_switches(c.on);
        c.context.item_physics = switches.item_physics;
        c.context.hit_flash = switches.hit_flash;
    });
    hooks.view.push_back(addon_hurt_tilt);
    // Motion blur runs every frame: switched off it only drops a kept image.
    hooks.post_process.push_back([](const PostProcessContext& c) {
        const MotionBlurFrame blur = addon_motion_blur_frame(c);
        motion_blur_apply(c.renderer.gl, c.renderer.motion_blur, c.width, c.height, blur.on, blur.strength);
    });
    hooks.crosshair.push_back(custom_crosshair);
}
