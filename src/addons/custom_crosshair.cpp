/*
 * Turns the crosshair settings into quads and rounded shapes in a UI draw list. The draw function
 * picks a palette colour, rounds the centre, arm length and thickness to whole pixels, and then
 * branches on the shape setting. Each outline enters the list before the coloured piece it
 * surrounds, so the colour lies on top.
 */
#include "addons/custom_crosshair.h"

#include <algorithm>
#include <cmath>

#include "ui/primitives.h"

namespace {

constexpr UiColor kCrosshairOutline{0, 0, 0, 0.45f};


void crosshair_bar(UiDrawList& list, float x, float y, float width, float height, UiColor colour) {
    ui_fill_rect(list, x - 1, y - 1, width + 2, height + 2, kCrosshairOutline);
    ui_fill_rect(list, x, y, width, height, colour);
}

}  // namespace

float custom_crosshair_scale(float width, float height) { return std::max(0.5f, std::min(width / 1280, height / 720)); }

void hud_draw_custom_crosshair(UiDrawList& list, float centre_x, float centre_y, float scale,
                               const AddonSettings& settings, bool on_target) {
    const bool target = on_target && addon_setting_get(settings, "crosshair.target") >= 0.5f;
    const UiColor colour =
        kSettingPalette[addon_palette_index(addon_setting_get(settings, target ? "crosshair.target_color" : "crosshair.color"))];
    const float f = addon_setting_get(settings, "crosshair.size") / 100;
    const float t = std::max(1.0f, std::round(addon_setting_get(settings, "crosshair.thickness") * scale));
    const float a = std::round(9 * f * scale);
    const float cx = std::round(centre_x), cy = std::round(centre_y);
    const float e = std::floor(t / 2);
    const float shape_value = addon_setting_get(settings, "crosshair.shape");
    // The > 0 test sends NaN and negative values to shape 0, and the cap before the cast keeps the
    // conversion within int range.
    const int shape = shape_value > 0 ? static_cast<int>(std::min(std::round(shape_value), 3.0f)) : 0;
    switch (shape) {
        case 0:
            // Both outlines come first; with crosshair_bar, the second bar's outline would darken
            // the first bar's colour where they cross.
            ui_fill_rect(list, cx - a - 1, cy - e - 1, 2 * a + 2, t + 2, kCrosshairOutline);
            ui_fill_rect(list, cx - e - 1, cy - a - 1, t + 2, 2 * a + 2, kCrosshairOutline);
            ui_fill_rect(list, cx - a, cy - e, 2 * a, t, colour);
            ui_fill_rect(list, cx - e, cy - a, t, 2 * a, colour);
            break;
        case 1: {
            // With size 100 and scale 1, a = 9 and g = 3, so each arm is 6 long and runs from 3 to
            // 9 pixels off the centre.
            const float g = std::round(3 * f * scale), length = a - g;
            crosshair_bar(list, cx - a, cy - e, length, t, colour);
            crosshair_bar(list, cx + g, cy - e, length, t, colour);
            crosshair_bar(list, cx - e, cy - a, t, length, colour);
            crosshair_bar(list, cx - e, cy + g, t, length, colour);
            break;
        }
        case 2: {
            const float d = std::round(std::max(3 * f * scale, 2 * t));
            ui_draw_rounded_rect(list, {cx - d / 2 - 1, cy - d / 2 - 1, d + 2, d + 2}, d / 2 + 1, kCrosshairOutline);
            ui_draw_rounded_rect(list, {cx - d / 2, cy - d / 2, d, d}, d / 2, colour);
            break;
        }
        default: {
            const float d = a * 1.4f, r = d / 2;
            // At size 0 the coloured ring drops out, but this 2 pixel outline and the centre dot
            // are still drawn.
            if (d + 2 > 0) ui_draw_rounded_ring(list, {cx - r - 1, cy - r - 1, d + 2, d + 2}, r + 1, t + 2, kCrosshairOutline);
            if (d > 0) ui_draw_rounded_ring(list, {cx - r, cy - r, d, d}, r, t, colour);
            ui_draw_rounded_rect(list, {cx - 1, cy - 1, 2, 2}, 1, colour);
            break;
        }
    }
}
