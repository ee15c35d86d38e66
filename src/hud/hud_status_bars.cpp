/*
 * Turns the server's health, armour, food, air and experience into sprites placed around the
 * frame's centre line. The entry point settles the blink and lets the displayed health catch up,
 * writing to the state it is given, then measures the hearts once. Armour and hearts share that
 * layout, so armour moves up as heart rows are added. In the armour, heart and food rows icon i
 * stands for points 2i + 1 and 2i + 2: a value equal to 2i + 1 gives a half icon, a higher one a
 * full icon.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "hud/hud_frame.h"
#include "ui/bitmap_text.h"
#include "ui/primitives.h"
#include "world/float_cast.h"

namespace {

// Server values held where the heart rows stay a handful: without a bound an infinite
// health asks for a billion hearts. Values inside draw as written; NaN counts as 0.
constexpr float kHealthCap = 1024.0f;
constexpr float kAbsorptionCap = 2048.0f;

// NaN needs its own test because std::clamp would hand it straight back.
float held(float value, float cap) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, cap); }

int32_t ceil_i32(double value) { return float_to_i32_saturating(std::ceil(value)); }

// "full" or "half" for heart or icon m against the compared value.
const char* half_or_full(int64_t m, int64_t value) { return 2 * m + 1 == value ? "half" : "full"; }

// hp, ab and display are in half hearts; n is the number of ordinary containers, total adds the
// absorption ones, and rh is the distance between rows.
struct HeartLayout {
    int32_t hp = 0, ab = 0, display = 0;
    int32_t n = 0, total = 0, rows = 1;
    float rh = 9;
};

HeartLayout heart_layout(const ServerHud& state) {
    HeartLayout l;
    l.hp = ceil_i32(held(state.health, kHealthCap));
    l.ab = ceil_i32(held(state.absorption, kAbsorptionCap));
    l.display = std::clamp(state.display_health, 0, static_cast<int32_t>(kHealthCap));
    // Health above the stated maximum still gets containers, since the maximum is raised to the
    // larger of current and displayed health.
    const float max_h = std::max(held(state.max_health, kHealthCap), static_cast<float>(std::max(l.display, l.hp)));
    l.rows = std::max(ceil_i32((static_cast<double>(max_h) + l.ab) / 2.0 / 10.0), 0);
    // Rows close up as they multiply, down to 3 units from nine rows on. A maximum of 20 with 4
    // absorption gives 2 rows 10 apart, n = 10 and total = 12.
    l.rh = static_cast<float>(std::max(12 - l.rows, 3));
    l.n = ceil_i32(static_cast<double>(max_h) / 2.0);
    l.total = l.n + ceil_i32(l.ab / 2.0);
    return l;
}

void armour_row(const ServerHud& state, UiDrawList& list, const HudFrame& f, const HeartLayout& l, float left,
                float top) {
    if (state.armor <= 0) return;
    const float y = top - static_cast<float>(l.rows - 1) * l.rh - 10;
    const int64_t armor = state.armor;
    for (int64_t i = 0; i < 10; ++i) {
        const char* name = 2 * i + 1 < armor ? "hud/armor_full" : 2 * i + 1 == armor ? "hud/armor_half" : "hud/armor_empty";
        hud_sprite(list, f, name, left + 8 * static_cast<float>(i), y);
    }
}

void hearts(const ServerHud& state, UiDrawList& list, const HudFrame& f, const HeartLayout& l, bool blinking,
            float left, float top) {
    const std::string h1 = state.hardcore ? "hardcore_" : "";
    const bool low = static_cast<int64_t>(l.hp) + l.ab <= 4;
    std::string name;
    // Counts down so that lower rows are drawn later and lie over the upper ones where the spacing
    // is less than a heart's height.
    for (int32_t i = l.total - 1; i >= 0; --i) {
        float y = top - static_cast<float>(i / 10) * l.rh;
        if (low && ((7u * f.whole_ticks - static_cast<uint32_t>(i)) & 8u)) y += 1;
        const float x = left + 8 * static_cast<float>(i % 10);
        if (blinking) {
            hud_sprite(list, f, "hud/heart/container_" + h1 + "blinking", x, y);
        } else {
            hud_sprite(list, f, state.hardcore ? "hud/heart/container_hardcore" : "hud/heart/container", x, y);
        }
        // Absorption hearts count from the first container after the ordinary ones. With n = 10
        // and ab = 3, heart 10 is full and heart 11 is half.
        if (i >= l.n && 2 * static_cast<int64_t>(i - l.n) < l.ab) {
            name = "hud/heart/absorbing_" + h1 + half_or_full(i - l.n, l.ab);
            hud_sprite(list, f, name, x, y);
        }
        // Drawn before the current health, so what stays visible of it is the part just lost.
        if (blinking && 2 * static_cast<int64_t>(i) < l.display) {
            name = "hud/heart/" + h1 + half_or_full(i, l.display) + "_blinking";
            hud_sprite(list, f, name, x, y);
        }
        if (2 * static_cast<int64_t>(i) < l.hp) {
            name = "hud/heart/" + h1 + half_or_full(i, l.hp);
            hud_sprite(list, f, name, x, y);
        }
    }
}

void food_row(const ServerHud& state, UiDrawList& list, const HudFrame& f, float right, float top) {
    // In 64 bits: 3 x food + 1 wraps to 0 in 32 for some foods. A negative food never shakes.
    const int64_t food = state.food;
    // The shake comes more often as food drops: on every tick at 0, on one tick in 61 at 20.
    const bool shaking = state.saturation <= 0 && food >= 0 && f.whole_ticks % (3 * food + 1) == 0;
    for (int64_t i = 0; i < 10; ++i) {
        const float x = right - 9 - 8 * static_cast<float>(i);
        float y = top;
        if (shaking) y = ((7u * f.whole_ticks + 12u + 15u * static_cast<uint32_t>(i)) & 8u) ? top + 1 : top - 1;
        hud_sprite(list, f, "hud/food_empty", x, y);
        if (2 * i + 1 < food) {
            hud_sprite(list, f, "hud/food_full", x, y);
        } else if (2 * i + 1 == food) {
            hud_sprite(list, f, "hud/food_half", x, y);
        }
    }
}

void air_row(const ServerHud& state, UiDrawList& list, const HudFrame& f, float right, float top) {
    if (state.air >= 300 && !state.eyes_in_water) return;
    const int32_t a = std::clamp(state.air, 0, 300);
    // A slot passes from full to bursting to blank to empty as air falls. Under water, slot 9 is
    // full down to 273, bursts at 272 and 271, is blank at 270 and shows the empty sprite from
    // 269.
    const int32_t full = ceil_i32((10.0 * a - 20.0) / 300.0);
    const int32_t pop = ceil_i32(10.0 * a / 300.0) - 1;
    const int32_t limit = ceil_i32(10.0 * (a > 0 && state.eyes_in_water ? a + 1 : a) / 300.0);
    for (int32_t i = 0; i < 10; ++i) {
        const float x = right - 9 - 8 * static_cast<float>(i);
        if (i < full) {
            hud_sprite(list, f, "hud/air", x, top - 10);
        } else if (state.eyes_in_water && i == pop) {
            hud_sprite(list, f, "hud/air_bursting", x, top - 10);
        } else if (i >= limit) {
            hud_sprite(list, f, "hud/air_empty", x, top - 10);
        }
    }
}

void experience(const ServerHud& state, UiDrawList& list, const HudFrame& f) {
    const float x0 = std::floor((f.w - 182) / 2);
    hud_sprite(list, f, "hud/experience_bar_background", x0, f.h - 29);
    const int32_t p = float_to_i32_saturating(std::floor(static_cast<double>(state.xp_progress) * 183.0));
    // Full progress gives p = 183, one more than the divisor, hence the cap at 1.
    if (p > 0) {
        ui_draw_sprite_fraction(list, "hud/experience_bar_progress", x0 * f.k, (f.h - 29) * f.k, f.k,
                                std::min(static_cast<float>(p) / 182.0f, 1.0f));
    }
    if (state.xp_level <= 0) return;
    const std::string text = std::to_string(state.xp_level);
    const float tx = std::floor((f.w - hud_text_width(list, text)) / 2), ty = f.h - 35;
    constexpr UiColor kBlack{0, 0, 0, 1};
    // Four black copies, each shifted by one unit, form the outline; the green text must come last
    // to lie on top.
    hud_text(list, f, tx + 1, ty, kBlack, text, false);
    hud_text(list, f, tx - 1, ty, kBlack, text, false);
    hud_text(list, f, tx, ty + 1, kBlack, text, false);
    hud_text(list, f, tx, ty - 1, kBlack, text, false);
    hud_text(list, f, tx, ty, {0.502f, 1.0f, 0.125f, 1.0f}, text, false);
}

}  // namespace

void hud_draw_status_bars(ServerHud& state, UiDrawList& list, const HudFrame& f) {
    const float left = f.cx - 91, right = f.cx + 91, top = f.h - 39;
    bool blinking = false;
    if (f.ticks < state.blink_until) {
        // The hearts alternate every 3 ticks of the time left: lit with 3 to 5 whole ticks to go,
        // unlit with 0 to 2.
        const int64_t r = float_to_i64_saturating(static_cast<double>(state.blink_until - f.ticks));
        blinking = (r / 3) % 2 == 1;
    }
    // Must run before heart_layout, which reads display_health. Until more than a second has
    // passed since the recorded change, the old value stays and can show behind the new one.
    if (gui_seconds_since(state.last_health_change, f.now) > 1.0) {
        state.display_health = gui_ceil_i32(state.health);
        state.last_health_change = f.now;
    }
    const HeartLayout layout = heart_layout(state);
    armour_row(state, list, f, layout, left, top);
    hearts(state, list, f, layout, blinking, left, top);
    food_row(state, list, f, right, top);
    air_row(state, list, f, right, top);
    experience(state, list, f);
}
