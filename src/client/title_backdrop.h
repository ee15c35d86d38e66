// The scene outside a world: the dark clear, a faint band over the upper half, the
// veil behind every screen but the first, the title menu itself, and the fade out of
// the loading screen during its first 0.45 s.
#pragma once

#include <cstdint>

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
};

// The interface list of the title backdrop, built afresh; no GL.
void title_backdrop_build(UiDrawList& list, const TitleMenu& menu, const TitleBackdropView& view);

// Clears the window, builds the list, uploads it and draws it.
void title_backdrop_draw(UiDrawList& list, const GlFunctions& gl, const TitleMenu& menu, const TitleBackdropView& view);
