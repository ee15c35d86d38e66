// The item-icon texture of the interface: rendered on the CPU by the game data's icon
// atlas and uploaded whole, only when the icon size in pixels changes (the first call
// and each GUI scale change). Every other frame the call costs one comparison.
#pragma once

#include "gamedata/item_models.h"
#include "render/gl_functions.h"
#include "ui/draw_list.h"

// Runs on the thread that owns the GL context, while rendering. Records the atlas side,
// the icons per row and the icon size in the list after the upload.
void icons_build_atlas(UiDrawList& list, const GlFunctions& gl, const ItemModels& models, float gui_scale);
