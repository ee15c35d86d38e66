/*
 * Places the player's status-effect icons in two right-aligned rows, beneficial above the others.
 * Each drawn effect gets a background sprite and then its icon, which fades by icon_alpha.
 */
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "hud/hud_frame.h"
#include "ui/primitives.h"

namespace {

constexpr uint8_t kAmbient = 1;
constexpr uint8_t kShowIcon = 4;

// The icon's opacity: steady when ambient, infinite or above 10 s, else a flicker that
// grows as the effect runs out.
float icon_alpha(const ActiveEffect& effect) {
    // From 200 ticks down, b swings the opacity on a 10-tick cosine and widens in steps of 20
    // ticks, while a lowers the middle once d is under 50. At d = 100, a is 0.5 and b is 0.125, so
    // the icon reads 0.625, and at 105 it reads 0.375.
    const int32_t d = effect.duration;
    if ((effect.flags & kAmbient) || d == -1 || d > 200) return 1.0f;
    const double a = std::clamp(d / 10.0 / 5.0 * 0.5, 0.0, 0.5);
    const double b = std::min(0.25, (10 - d / 20) / 10.0 * 0.25);
    return static_cast<float>(std::clamp(std::cos(d * std::numbers::pi / 5.0) * b + a, 0.0, 1.0));
}

}  // namespace

void hud_draw_effects(const ServerHud& state, UiDrawList& list, const HudFrame& f) {
    int32_t beneficial = 0, harmful = 0;
    std::string icon;
    for (const ActiveEffect& effect : player_effects_sorted(state.effects)) {
        if (!(effect.flags & kShowIcon)) continue;
        // An effect without table info joins the lower row under the "speed" icon.
        const std::optional<StatusEffectInfo> info = status_effect_info(effect.effect_id);
        float x = 0, y = 0;
        if (info && info->beneficial) {
            x = f.w - 25 * static_cast<float>(++beneficial);
            y = 1;
        } else {
            x = f.w - 25 * static_cast<float>(++harmful);
            y = 27;
        }
        // Past the left edge an icon would only draw off screen.
        if (x + 24 <= 0) continue;
        const UiColor white{1, 1, 1, 1};
        const char* background = (effect.flags & kAmbient) ? "hud/effect_background_ambient" : "hud/effect_background";
        ui_draw_sprite(list, background, x * f.k, y * f.k, 24 * f.k, 24 * f.k, white);
        icon = "mob_effect/";
        icon += info ? info->name : "speed";
        ui_draw_sprite(list, icon, (x + 3) * f.k, (y + 3) * f.k, 18 * f.k, 18 * f.k, {1, 1, 1, icon_alpha(effect)});
    }
}
