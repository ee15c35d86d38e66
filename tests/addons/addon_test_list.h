// A draw list as the game makes one (an empty sprite atlas, a fresh text atlas), so the
// pages can measure and draw text.
#pragma once

#include "ui/sprite_atlas.h"

inline UiDrawList addon_test_list() { return ui_draw_list_from_atlas(sprite_atlas_build({})); }
