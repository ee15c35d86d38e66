/*
 * Poses a player model for a box in the interface and draws it there. The look turns the body in
 * the model matrix, the head through the draw parameters, and tilts the whole figure in the
 * projection. The box is rounded to pixels first, and both the projection and the viewport use
 * that rounded size, so they agree. Triangles are rebuilt on the CPU for each draw.
 */
#include "ui/player_preview.h"

#include <algorithm>
#include <cmath>

#include "render/mat4_ops.h"
#include "render/model_batch.h"

namespace {

// Rounded half away from zero and held to the i32 range; not a number gives 0.
int32_t preview_pixel(float value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::round(double(value));
    // Limits are tested before the cast, since converting an out-of-range value to an integer is
    // undefined; infinities end at the limits.
    if (rounded <= double(INT32_MIN)) return INT32_MIN;
    if (rounded >= double(INT32_MAX)) return INT32_MAX;
    return int32_t(rounded);
}

Mat4 preview_mul(const Mat4& a, const Mat4& b) {
    Mat4 out{};
    mat4_mul(out, a, b);
    return out;
}

// A look that is not a number leaves the model facing straight out.
float preview_look(float look) { return std::isfinite(look) ? look : 0.0f; }

}  // namespace

PreviewBox preview_box(const PlayerPreview& preview) {
    const float w = preview.rect[2] - preview.rect[0], h = preview.rect[3] - preview.rect[1];
    // The minimum of 1 also keeps the projection from dividing by zero.
    return PreviewBox{preview_pixel(preview.rect[0]), preview_pixel(preview.rect[1]), std::max(preview_pixel(w), 1),
                      std::max(preview_pixel(h), 1)};
}

Mat34 preview_model_matrix(const PlayerPreview& preview) {
    const float turn = -20.0f * preview_look(preview.look_x) * kRadiansPerDegree;
    return mat34_mul(model_part_matrix({0, 0, 0}, {0, turn, 0}, {1, 1, 1}),
                     model_part_matrix({0, 1.501f, 0}, {0, 0, 0}, {-0.0625f, -0.0625f, 0.0625f}));
}

Mat4 preview_view_projection(const PlayerPreview& preview, const PreviewBox& box) {
    const float w = float(box.width), h = float(box.height);
    const float scale = std::isfinite(preview.scale) ? preview.scale : 0.0f;
    // Maps box pixels to clip space with y turned over: for w = 100, x = 0, 50 and 100 become -1,
    // 0 and 1. Depth shrinks by 0.001, so 1000 pixels either way fit the clip range.
    const Mat4 box_clip{2 / w, 0, 0, 0, 0, -2 / h, 0, 0, 0, 0, -0.001f, 0, -1, 1, 0, 1};
    // The factor added last acts on a point first: tilt, half turn, shift, scale to pixels, then
    // centring. Without tilt, a point 0.9625 blocks up turns to -0.9625, shifts to 0 and lands at
    // the box's centre.
    Mat4 m = preview_mul(box_clip, mat4_translation(w / 2, h / 2, 0));
    m = preview_mul(m, mat4_scaling(scale, scale, -scale));
    m = preview_mul(m, mat4_translation(0, 0.9625f, 0));
    m = preview_mul(m, mat4_rotation_z(180.0f));
    return preview_mul(m, mat4_rotation_x(20.0f * preview_look(preview.look_y)));
}

void preview_model_mesh(const ModelLayer& model, const PlayerPreview& preview, float skin_layer,
                        std::vector<EntityVertex>& out) {
    ModelDrawParams params;
    params.head_yaw = 20.0f * preview_look(preview.look_x);
    params.head_pitch = -20.0f * preview_look(preview.look_y);
    params.texture_layer = skin_layer;
    params.colour = {255, 255, 255, 255};
    params.uv_extent = {1, 1};
    model_part_tree_render(model, model.root, preview_model_matrix(preview), params, out);
}

void player_preview_draw(WorldRenderer& renderer, const PlayerPreview& preview, const PreviewModel& model,
                         int32_t width, int32_t height, bool top_down, std::vector<EntityVertex>& scratch) {
    if (!model.model || width <= 0 || height <= 0) return;
    const GlFunctions& gl = renderer.gl;
    const PreviewBox box = preview_box(preview);
    scratch.clear();
    preview_model_mesh(*model.model, preview, model.skin_layer, scratch);
    const Mat4 view_proj = preview_view_projection(preview, box);

    // GL counts rows from the bottom: in a frame 600 high, a box at y = 100 with height 200 starts
    // at 300. The sum is 64-bit because y and height may each be near the i32 limit.
    const int64_t flipped = int64_t(height) - (int64_t(box.y) + int64_t(box.height));
    const GLint y = top_down ? box.y : GLint(std::clamp<int64_t>(flipped, INT32_MIN, INT32_MAX));
    gl.glViewport(box.x, y, box.width, box.height);
    gl.glEnable(GL_SCISSOR_TEST);
    // glClear obeys the scissor but not the viewport, so without this the whole frame's depth
    // would be wiped.
    gl.glScissor(box.x, y, box.width, box.height);
    // With depth writes off, the clear below would leave the depth buffer unchanged.
    gl.glDepthMask(GL_TRUE);
    gl.glClear(GL_DEPTH_BUFFER_BIT);
    gl.glEnable(GL_DEPTH_TEST);
    ModelBatchView view;
    view.view_proj = view_proj.data();
    view.fog_start = 100000.0f;
    view.fog_end = 1000000.0f;
    model_batch_draw(renderer.model_program, gl, scratch.data(), scratch.size(), view);
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glViewport(0, 0, width, height);
}
