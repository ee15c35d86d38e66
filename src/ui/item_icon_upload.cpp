/*
 * Sizes the icon texture to the current icon size, then fills its cells on demand. The draw list
 * carries the state between the two steps: a cell is 0 when undrawn, 1 when queued and 2 once
 * uploaded. The atlas must be built before icons are queued, because a rebuild forgets both the
 * queue and the cell states.
 */
#include "ui/item_icon_upload.h"

#include <vector>

#include "gamedata/item_icon_atlas.h"
#include "ui/ui_gl.h"

void icons_build_atlas(UiDrawList& list, const GlFunctions& gl, const ItemModels& models, float gui_scale) {
    const uint32_t n = icon_size_for_scale(gui_scale);
    if (n == list.icon_size || models.icon_entry_count == 0) return;
    const ItemIconAtlas plan = icons_plan_atlas(models, n);
    const auto side = static_cast<GLsizei>(plan.side);
    gl.glBindTexture(GL_TEXTURE_2D, list.icons_texture);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(GL_RGBA8), side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    ui_gl::set_texture_filters(gl, GL_NEAREST);
    // A cell not drawn is never shown (icons_want comes before every icon's quad), so
    // the new texture's undrawn cells need no clearing.
    list.icon_cells.assign(plan.drawn, 0);
    // Queued numbers belong to the old layout, and their cells were just reset to 0.
    list.icons_wanted.clear();
    list.icon_atlas_side = plan.side;
    list.icons_per_row = plan.per_row;
    list.icon_size = n;
}

void icons_draw_wanted(UiDrawList& list, const GlFunctions& gl, const ItemModels& models) {
    if (list.icons_wanted.empty()) return;
    const auto n = static_cast<uint32_t>(list.icon_size);
    const uint64_t per_row = list.icons_per_row;
    std::vector<uint8_t> cell;
    gl.glBindTexture(GL_TEXTURE_2D, list.icons_texture);
    for (const uint32_t icon : list.icons_wanted) {
        icons_render_cell(models, n, icon, cell);
        // Cells run left to right, then down: with 32 per row and n = 16, icon 70 is column 6, row
        // 2, at pixel (96, 32).
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(icon % per_row * n),
                           static_cast<GLint>(icon / per_row * n), static_cast<GLsizei>(n), static_cast<GLsizei>(n),
                           GL_RGBA, GL_UNSIGNED_BYTE, cell.data());
        list.icon_cells[icon] = 2;
    }
    list.icons_wanted.clear();
}
