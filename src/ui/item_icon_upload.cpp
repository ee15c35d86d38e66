#include "ui/item_icon_upload.h"

#include <algorithm>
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
    // One band of cell rows at a time, the same memory for each: a whole 4096 or 8192
    // image would be fresh memory every rebuild, and faulting in those pages costs
    // more than drawing the icons. Rows below the last cell are sent as a clear band.
    const uint32_t band_height = std::min(n, plan.side);
    std::vector<uint8_t> band;
    uint32_t y = 0;
    for (uint32_t row = 0; row < icons_cell_rows(plan); ++row, y += band_height) {
        icons_render_cell_row(models, plan, row, band);
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(y), side, static_cast<GLsizei>(band_height), GL_RGBA,
                           GL_UNSIGNED_BYTE, band.data());
    }
    band.assign(size_t{band_height} * plan.side * 4, 0);
    for (; y < plan.side; y += band_height)
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(y), side,
                           static_cast<GLsizei>(std::min(band_height, plan.side - y)), GL_RGBA, GL_UNSIGNED_BYTE,
                           band.data());
    list.icon_atlas_side = plan.side;
    list.icons_per_row = plan.per_row;
    list.icon_size = n;
}
