/*
 * Moves the dragon fight's visual levels forward by frame time and turns them into what the frame
 * shows: a shake matrix, screen grading, sky and fog tints, and card opacity. dragonfight_advance
 * changes the shared DragonFight record, and the later functions derive their results from its
 * levels without changing it, so they show the current frame only after it has run. Card ages come
 * from stored instants, while the decays use the clamped frame step.
 */
#include <algorithm>
#include <cmath>

#include "addons/dragonfight_vec.h"
#include "addons/dragonfight_view.h"
#include "render/mat4_ops.h"

namespace {

constexpr float kEffectLifetime = 1.4f;
constexpr float kTrailingHold = 0.6f;
constexpr float kTrailingFall = 0.35f;
constexpr float kLevelTwoPi = 6.2831855f;
constexpr EntityTime kResultNanos = 9'000'000'000ull;
constexpr float kLongestFrame = 60;

void decay(float& level, float per_second, float dt) { level = std::max(level - per_second * dt, 0.0f); }

float seconds_since(EntityTime from, EntityTime now) {
    return now > from ? static_cast<float>(static_cast<double>(now - from) / 1e9) : 0.0f;
}

float health_fraction(float health) { return std::clamp(health / 200.0f, 0.0f, 1.0f); }

void trail_health(DragonFight& fight, float dt) {
    const float h = health_fraction(fight.health);
    if (h > fight.shown_health) {
        fight.shown_health = h;
        fight.shown_health_hold = 0;
    } else if (h == fight.shown_health) {
        fight.shown_health_hold = 0;
    } else {
        // The hold is cleared when the real health meets or passes the bar, not on each new hit,
        // so damage during the fall adds no pause. After 0.6 s the bar drops 0.35 per second and
        // stops at h.
        fight.shown_health_hold += dt;
        if (fight.shown_health_hold > kTrailingHold)
            fight.shown_health = std::max(fight.shown_health - kTrailingFall * dt, h);
    }
}

}  // namespace

void dragonfight_advance(DragonFight& fight, float dt, EntityTime now) {
    // A stalled frame of minutes must not run the clock out of finite numbers.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    dt = std::min(dt, kLongestFrame);
    fight.frame_now = now;
    fight.clock += dt;
    decay(fight.shake, 1.1f, dt);
    decay(fight.flash, 2.2f, dt);
    decay(fight.roar, 0.9f, dt);
    decay(fight.pulse, 2.4f, dt);
    decay(fight.death_glow, 0.6f, dt);
    decay(fight.death_fade, 0.22f, dt);
    decay(fight.respawn_glow, 0.8f, dt);
    for (DragonFightEffect& effect : fight.effects) effect.age += dt;
    std::erase_if(fight.effects, [](const DragonFightEffect& e) { return e.age >= kEffectLifetime; });
    // Counts 20 per second, so the full 200 is reached after ten seconds.
    if (fight.death_rays) fight.death_progress = std::min(fight.death_progress + 20 * dt, 200.0f);
    if (fight.ritual_active) {
        fight.ritual = std::min(fight.ritual + dt / 15, 1.0f);
        // Must follow the shake decay above, which would otherwise eat into this floor. The floor
        // climbs from 0.12 to 0.40 over the ritual's 15 s.
        fight.shake = std::max(fight.shake, 0.12f + 0.28f * fight.ritual);
    } else {
        decay(fight.ritual, 0.5f, dt);
    }
    if (fight.title_card) {
        const float limit = fight.title_card->respawned ? 5.5f : 3.5f;
        if (seconds_since(fight.title_card->started, now) > limit) fight.title_card.reset();
    }
    if (fight.result && now > fight.result->shown_at && now - fight.result->shown_at > kResultNanos)
        fight.result.reset();
    const float target = fight.tracked ? 1 - health_fraction(fight.health) : 0.9f * fight.ritual;
    // Closes a share of the distance each frame; the cap stops a step longer than 1.25 s from
    // overshooting the target.
    fight.darkness += (target - fight.darkness) * std::min(0.8f * dt, 1.0f);
    if (fight.tracked) trail_health(fight, dt);
}

std::optional<Mat4> dragonfight_shake_rotation(float shake, float clock, float strength) {
    // Squaring makes half the shake level give a quarter of the angles, so the shake dies away
    // softly.
    const float k = shake * shake * strength;
    if (!(k > 0.0001f) || !std::isfinite(k) || !std::isfinite(clock)) return std::nullopt;
    const float t = clock;
    // The weights 0.4 and 0.6 add up to 1, so roll stays within 3 * k either way; pitch and yaw
    // work alike with their own limits.
    const float roll = 3 * k * (0.4f * std::sin(19 * t + 1.3f) + 0.6f * std::sin(31 * t));
    const float pitch = 1.8f * k * (0.4f * std::sin(29 * t + 1.3f) + 0.6f * std::sin(41 * t));
    const float yaw = 2.2f * k * (0.4f * std::sin(23 * t + 1.3f) + 0.6f * std::sin(37 * t));
    Mat4 roll_pitch{}, out{};
    mat4_mul(roll_pitch, mat4_rotation_z(roll), mat4_rotation_x(pitch));
    mat4_mul(out, roll_pitch, mat4_rotation_y(yaw));
    return out;
}

DragonFightScreenParams dragonfight_sky_params(const DragonFight& fight) {
    float p = 0;
    if (fight.tracked && dragonfight_alive(fight) && fight.health < 50) {
        const float s = std::max(std::sin(kLevelTwoPi * 1.15f * fight.clock), 0.0f);
        // The first factor grows as health falls: 40 gives 0.2, raised to 0.4, and 20 gives 0.6.
        // The second rests at 0.18 while the sine is clipped to 0 and peaks at 0.40; the sixth
        // power keeps that peak short.
        p = std::max(1 - 4 * fight.health / 200, 0.4f) * (0.18f + 0.22f * std::pow(s, 6.0f));
    }
    const float b = fight.tracked && fight.death_rays ? 0.45f : 0.0f;
    DragonFightScreenParams out;
    out.vignette = std::max({0.7f * fight.ritual, 0.8f * fight.roar, p, b});
    out.vignette_color = {0.32f, 0.0f, 0.42f};
    out.aberration = 2 * fight.ritual + 7 * fight.death_glow + 2.5f * fight.roar + 10 * fight.pulse;
    out.desaturate = 0.85f * fight.death_fade;
    const float m = std::max(fight.death_glow, fight.respawn_glow);
    out.flash = std::max(m, 0.3f * fight.flash);
    // The colour follows whichever source won the max above; a tie takes the second tone.
    out.flash_color = m > 0.3f * fight.flash ? std::array<float, 3>{1.0f, 0.96f, 1.0f}
                                             : std::array<float, 3>{0.85f, 0.68f, 1.0f};
    return out;
}

void dragonfight_tint_colors(float flash, float darkness, std::array<float, 3>& sky, std::array<float, 3>& fog) {
    for (std::array<float, 3>* c : {&sky, &fog}) {
        *c = dragonfight_lerp_axis(*c, {0.12f, 0.03f, 0.17f}, 0.55f * darkness);
        // Starts from the colour the darkness step left, so swapping the two steps would change
        // the result.
        if (flash > 0) *c = dragonfight_lerp_axis(*c, {0.78f, 0.62f, 0.95f}, 0.45f * flash);
    }
}

DragonFightView dragonfight_card_state(const DragonFight& fight, bool hud_on, bool card_on) {
    DragonFightView view;
    view.hud_visible = hud_on && fight.tracked && dragonfight_alive(fight);
    view.crystals_known = view.hud_visible && fight.crystals_max != 0;
    view.crystals_alive = fight.crystals.size();
    view.crystals_max = fight.crystals_max;
    view.shown_health = fight.shown_health;
    if (card_on && fight.title_card) {
        view.card = fight.title_card->respawned ? DragonFightCardKind::Respawn : DragonFightCardKind::FirstAppearance;
        view.card_age = seconds_since(fight.title_card->started, fight.frame_now);
    }
    if (card_on && fight.result) {
        const float age = seconds_since(fight.result->shown_at, fight.frame_now);
        // Fades in over 0.35 s and out over the last 0.6 s before 9 s, after which
        // dragonfight_advance drops the result: age 8.7 gives 0.5.
        const float alpha = std::clamp(std::min(std::min(age / 0.35f, 1.0f), (9 - age) / 0.6f), 0.0f, 1.0f);
        view.result = DragonFightCardResult{fight.result->seconds, fight.result->nanoseconds,
                                            fight.result->crystals_destroyed, alpha};
    }
    return view;
}

bool dragonfight_animating(const DragonFight& fight) {
    // The exact health comparison can settle because trail_health ends by storing h itself, not a
    // value near it.
    return fight.title_card || fight.result || fight.shake > 0 || fight.flash > 0 || fight.roar > 0 ||
           fight.pulse > 0 || fight.death_glow > 0 || fight.respawn_glow > 0 || fight.ritual > 0 ||
           !fight.effects.empty() || (fight.tracked && fight.shown_health != health_fraction(fight.health));
}
