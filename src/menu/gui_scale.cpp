/*
 * Counts up to the largest fitting scale: 1920 x 1080 with setting 0 gives 4.
 */
#include "menu/gui_scale.h"

uint32_t menu_gui_scale(uint32_t width, uint32_t height, uint32_t setting) {
    uint32_t scale = 1;
    while (scale < height && scale != setting && scale < width && width / (scale + 1) >= 320 &&
           height / (scale + 1) >= 240) {
        ++scale;
    }
    return scale;
}
