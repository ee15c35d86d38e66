// The item-icon texture of the interface. Its size follows the icon size in pixels
// (the first call and each GUI scale change); each icon is rendered on the CPU by the
// game data's icon atlas and uploaded into its cell the first frame that shows it,
// since one frame shows a few dozen of the atlas's thousand-odd icons at most.
#pragma once

#include <cstdint>

#include "gamedata/item_models.h"
#include "render/gl_functions.h"
#include "ui/draw_list.h"

// Runs on the thread that owns the GL context, while rendering. On a new icon size the
// texture gets the atlas's side with no cell drawn; records the atlas side, the icons
// per row and the icon size in the list. Every other frame it costs one comparison.
void icons_build_atlas(UiDrawList& list, const GlFunctions& gl, const ItemModels& models, float gui_scale);

// Cell `icon` is to be shown this frame: asks for it to be drawn when it is not yet.
inline void icons_want(UiDrawList& list, uint64_t icon) {
    if (icon >= list.icon_cells.size() || list.icon_cells[icon] != 0) return;
    list.icon_cells[icon] = 1;
    list.icons_wanted.push_back(static_cast<uint32_t>(icon));
}

// Renders and uploads the cells asked for since the last call; on the GL thread,
// after the frame's list is built and before it is drawn.
void icons_draw_wanted(UiDrawList& list, const GlFunctions& gl, const ItemModels& models);
