// The debug overlay on screen: its two columns of text on grey panels, and the axes
// that stand in for the crosshair while it shows.
#pragma once

#include <cstdint>
#include <span>

#include "hud/debug_overlay.h"
#include "hud/gui_state.h"
#include "hud/world_screens.h"
#include "hud/hud_frame.h"
#include "ui/draw_list.h"

// The left column down the left edge, then the right column down the right edge; an
// empty line keeps its row.
void hud_draw_debug_text(UiDrawList& list, const HudFrame& frame, std::span<const DebugLine> lines);

// Red, green and blue-ish arms from the window's middle along the world's X, Y and Z
// as the camera sees them, each a run of squares over a black outline. Nothing
// without the debug camera, behind a screen, spectating or in the third-person view.
void hud_draw_debug_axes(const GuiState& state, uint8_t game_mode, const WorldScreens& screens, UiDrawList& list,
                         uint32_t width, uint32_t height, float gui_scale);
