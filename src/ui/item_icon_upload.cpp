#include "ui/item_icon_upload.h"

#include "gamedata/item_icon_atlas.h"
#include "ui/ui_gl.h"

void icons_build_atlas(UiDrawList& list, const GlFunctions& gl, const ItemModels& models, float gui_scale) {
    const uint32_t n = icon_size_for_scale(gui_scale);
    if (n == list.icon_size || models.icon_entry_count == 0) return;
    const ItemIconAtlas atlas = icons_render_atlas(models, n);
    const auto side = static_cast<GLsizei>(atlas.side);
    gl.glBindTexture(GL_TEXTURE_2D, list.icons_texture);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(GL_RGBA8), side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    atlas.rgba.data());
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(GL_NEAREST));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(GL_NEAREST));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(ui_gl::CLAMP_TO_EDGE));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(ui_gl::CLAMP_TO_EDGE));
    list.icon_atlas_side = atlas.side;
    list.icons_per_row = atlas.per_row;
    list.icon_size = n;
}
