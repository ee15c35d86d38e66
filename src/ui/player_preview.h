// The player's own model in an inventory screen's preview box: drawn at a preview
// marker of the interface, turned a little towards the mouse pointer, in a viewport
// and scissor box of its own with a cleared depth buffer so that nothing drawn before
// cuts into it.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math.h"
#include "render/model_render.h"
#include "render/world_renderer.h"
#include "ui/ui_blur.h"

// The box in whole frame pixels, at least 1 x 1; a corner that is not a number counts as 0.
struct PreviewBox {
    int32_t x = 0, y = 0;
    int32_t width = 1, height = 1;
};
PreviewBox preview_box(const PlayerPreview& preview);

// Model units of the part tree to blocks, turned by the horizontal look.
Mat34 preview_model_matrix(const PlayerPreview& preview);
// Blocks to the box's clip space.
Mat4 preview_view_projection(const PlayerPreview& preview, const PreviewBox& box);

// The model's triangles as the preview poses it: standing, the head turned towards
// the pointer, the skin's texture layer, full white.
void preview_model_mesh(const ModelLayer& model, const PlayerPreview& preview, float skin_layer,
                        std::vector<EntityVertex>& out);

struct PreviewModel {
    const ModelLayer* model = nullptr;
    float skin_layer = 0;
};

// Draws the model into the box of a frame width x height. `top_down` says the frame
// is addressed from its top row (the DXGI path), which moves the viewport. `scratch`
// holds the triangles between frames.
void player_preview_draw(WorldRenderer& renderer, const PlayerPreview& preview, const PreviewModel& model,
                         int32_t width, int32_t height, bool top_down, std::vector<EntityVertex>& scratch);
