/*
 * Draws the boss bars as a centred column from y 12 downwards, until a third of the screen height
 * is used. Each bar is a background, a progress layer cut to whole columns, and a name above it.
 * The dragon's damage trail and crystal line are attached to the first bar of colour 0, and the
 * height they take pushes the later bars down.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "hud/hud_overlays.h"
#include "ui/primitives.h"

namespace {

constexpr std::array<const char*, 7> kBossBarColours = {"pink", "blue", "red", "green", "yellow", "purple", "white"};
constexpr std::array<const char*, 4> kBossBarNotches = {"notched_6", "notched_10", "notched_12", "notched_20"};
constexpr float kBossBarWidth = 182;

// Holds the bar by reference, so it must not outlive the list being drawn. Positions are unscaled;
// k is multiplied in at the draw call.
struct BossBarPlace {
    const BossBarView& bar;
    float x, y, k;
};

// One layer of a bar, the left `width` units of it; the notches go over the colour.
void boss_bar_layer(UiDrawList& list, const BossBarPlace& at, const char* part, float width) {
    const UiColor white{1, 1, 1, 1};
    const UiRect region{0, 0, width, 5};
    const UiRect destination{at.x * at.k, at.y * at.k, width * at.k, 5 * at.k};
    // Clamped so that a number out of range still picks a sprite: 9 gives white, -1 gives pink.
    const char* colour = kBossBarColours[static_cast<size_t>(std::clamp(at.bar.color, 0, 6))];
    ui_draw_sprite_region(list, std::string("boss_bar/") + colour + "_" + part, region, destination, white);
    if (at.bar.overlay > 0) {
        // Overlay 0 means no notches, so 1 to 4 map to entries 0 to 3, and larger values use the
        // last.
        const char* notches = kBossBarNotches[static_cast<size_t>(std::min(at.bar.overlay, 4) - 1)];
        ui_draw_sprite_region(list, std::string("boss_bar/") + notches + "_" + part, region, destination, white);
    }
}

// Whole columns of progress; any progress above 0 shows at least one.
float progress_columns(float progress) {
    // The negated test also turns a NaN away. Half progress gives 91 columns; 0.001 gives 0.182,
    // floored to 0 and raised to 1.
    if (!(progress > 0)) return 0;
    return std::clamp(std::floor(std::min(progress, 1.0f) * kBossBarWidth), 1.0f, kBossBarWidth);
}

// The dragon's damage trailing behind its bar, and the crystal count under it; returns
// the height the line took.
float dragon_bar_extras(UiDrawList& list, const HudFrame& f, const BossBarPlace& at, const DragonBarView& dragon,
                        float progress) {
    const float trail = progress_columns(dragon.shown_health);
    // Only the part beyond the bar is drawn: with 91 columns of progress and a shown health of
    // 0.75 (136 columns), the trail covers 45 columns from 91 on.
    if (trail > progress) {
        const UiRect region{progress, 0, trail - progress, 5};
        const UiRect destination{(at.x + progress) * at.k, at.y * at.k, (trail - progress) * at.k, 5 * at.k};
        ui_draw_sprite_region(list, "boss_bar/white_progress", region, destination, UiColor{1, 1, 1, 0.75f});
    }
    if (dragon.crystals_line.empty()) return 0;
    const float w = std::ceil(hud_text_width(list, dragon.crystals_line));
    const UiColor colour = dragon.crystals_gone ? UiColor{0.6f, 0.6f, 0.65f, 1} : UiColor{0.85f, 0.62f, 1.0f, 1};
    hud_text(list, f, f.cx - std::floor(w / 2), at.y + 7, colour, dragon.crystals_line);
    return 10;
}

}  // namespace

void hud_draw_boss_bars(const ServerHud& server, const DragonBarView& dragon_bar, UiDrawList& list, const HudFrame& f) {
    float y = 12;
    const float x = f.cx - 91, ymax = std::floor(f.h / 3);
    // Starts as true when no dragon view is visible, so the loop never looks for its bar.
    bool dragon_shown = !dragon_bar.visible;
    for (const BossBarView& bar : server.boss_bars) {
        const BossBarPlace at{bar, x, y, f.k};
        boss_bar_layer(list, at, "background", kBossBarWidth);
        const float p = progress_columns(bar.progress);
        if (p > 0) boss_bar_layer(list, at, "progress", p);
        const float w = std::ceil(hud_text_width(list, bar.name));
        hud_text(list, f, f.cx - std::floor(w / 2), y - 9, {1, 1, 1, 1}, bar.name);
        if (!dragon_shown && bar.color == 0) {
            dragon_shown = true;
            y += dragon_bar_extras(list, f, at, dragon_bar, p);
        }
        y += 19;
        // Tested after drawing, so the first bar appears on however low a screen. At height 240
        // the limit is 80, and bars start at 12, 31, 50 and 69.
        if (y >= ymax) break;
    }
}
