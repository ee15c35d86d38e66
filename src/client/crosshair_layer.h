// The crosshair layer: a draw list of its own over the crosshair sprite alone, drawn
// after the world and before the interface with inverting blending, so the crosshair
// shows as the complement of whatever lies under it. The HUD draws into it each frame.
#pragma once

#include <cstdint>
#include <vector>

#include "base/error.h"
#include "render/gl_functions.h"
#include "ui/draw_list.h"
#include "ui/sprite_atlas.h"

inline constexpr const char* kCrosshairSprite = "hud/crosshair";

// The sprites named exactly "hud/crosshair".
std::vector<GuiSprite> crosshair_sprites(const std::vector<GuiSprite>& sprites);

// The layer's list over those sprites, set to invert; the list's error when it cannot be made.
Result<UiDrawList> crosshair_layer_new(const GlFunctions& gl, const std::vector<GuiSprite>& sprites);

// Uploads what was drawn into the layer this frame and draws all of it.
void crosshair_layer_draw(UiDrawList& layer, const GlFunctions& gl, uint32_t width, uint32_t height);
