/*
 * Picks a whole GUI scale for a window and converts pixels to GUI units.
 */
#include "hud/gui_scale.h"

uint32_t gui_scale_rule(uint32_t width, uint32_t height, uint8_t option) {
    uint32_t scale = 1;
    // Option 0 never equals scale, so it sets no cap: 1920 x 1080 stops at 4, since 1080 / 5 is
    // just 216.
    while (scale < height && scale != option && scale < width) {
        if (width / (scale + 1) < 320 || height / (scale + 1) < 240) break;
        ++scale;
    }
    return scale;
}

uint32_t gui_units(uint32_t pixels, uint32_t scale) {
    if (scale == 0) return pixels;
    return pixels / scale + (pixels % scale != 0 ? 1 : 0);
}
