/*
 * Gives the crosshair a draw list of its own, since the invert setting applies to a whole list and
 * would otherwise affect other sprites.
 */
#include "client/crosshair_layer.h"

#include <cstdint>
#include <limits>

#include "ui/ui_renderer.h"

std::vector<GuiSprite> crosshair_sprites(const std::vector<GuiSprite>& sprites) {
    std::vector<GuiSprite> kept;
    for (const GuiSprite& sprite : sprites) {
        if (sprite.name == kCrosshairSprite) kept.push_back(sprite);
    }
    return kept;
}

Result<UiDrawList> crosshair_layer_new(const GlFunctions& gl, const std::vector<GuiSprite>& sprites) {
    UiDrawList layer = TRY(ui_renderer_new(gl, crosshair_sprites(sprites)));
    layer.invert = true;
    return layer;
}

void crosshair_layer_draw(UiDrawList& layer, const GlFunctions& gl, uint32_t width, uint32_t height) {
    // The frame is finished before drawing; the range's upper end simply lies beyond any index.
    ui_finish_frame(layer, gl);
    ui_draw_range(layer, gl, width, height, 0, std::numeric_limits<int32_t>::max());
}
