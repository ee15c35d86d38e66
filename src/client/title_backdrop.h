// The scene outside a world: the dark clear, the turning panorama or, without one, a
// faint band over the upper half, the veil behind every screen but the first, the title menu itself, and the fade out of
// the loading screen during its first 0.45 s.
#pragma once

#include <cstdint>

#include "client/title_panorama.h"
#include "menu/in_game_menu.h"
#include "menu/title_draw.h"
#include "menu/title_menu.h"
#include "render/gl_functions.h"
#include "ui/draw_list.h"

struct TitleBackdropView {
    uint32_t width = 1, height = 1;
    float mouse_x = 0, mouse_y = 0;
    TitleDrawClock clock;
    uint64_t fade_start_nanos = 0;  // when the loading screen ended
    // The options pages opened over the title menu replace it while they are open.
    const InGameMenu* in_game_menu = nullptr;
    const GameOptions* options = nullptr;
    bool panorama_shown = false;  // the band only stands in for a missing panorama
};

// The panorama's turn: 2.5 degrees a second from frame to frame. A long pause (a
// dragged window, a stalled frame) counts as 0.1 s, so the picture never jumps.
struct TitlePanoramaTurn {
    float yaw = 0;  // degrees, 0 up to 360
    uint64_t last_nanos = 0;
};

// Advances the turn to `now_nanos` and gives the new yaw.
float title_panorama_turn(TitlePanoramaTurn& turn, uint64_t now_nanos);

// The interface list of the title backdrop, built afresh; no GL.
void title_backdrop_build(UiDrawList& list, const TitleMenu& menu, const TitleBackdropView& view);

// Clears the window, draws the panorama when there is one at `yaw` degrees, builds the
// list, uploads it and draws it over.
void title_backdrop_draw(UiDrawList& list, const GlFunctions& gl, const TitleMenu& menu, TitleBackdropView view,
                         const TitlePanorama* panorama = nullptr, float yaw = 0);
