// The crosshair addon's own crosshair: a cross, a cross with a gap, a dot or a circle
// from solid quads and rounded rectangles, each piece over a thin translucent black
// outline, in a setting colour (another one while aiming at a player or a mob).
#pragma once

#include "addons/addon_settings.h"
#include "ui/draw_list.h"

// The crosshair's scale for a window: max(0.5, min(W / 1280, H / 720)).
float custom_crosshair_scale(float width, float height);

// Draws around (centre_x, centre_y) in window pixels, with normal alpha blending.
void hud_draw_custom_crosshair(UiDrawList& list, float centre_x, float centre_y, float scale,
                               const AddonSettings& settings, bool on_target);
