/*
 * Places the arm or held item in view space on the CPU, then draws it by one of two routes. The
 * bare arm and entity-model items become EntityVertex triangles for the shared model program;
 * sprite and block items become plain floats for the program and texture array built here.
 * hand_renderer_new has to succeed before the second route draws anything. Both routes share one
 * projection and one light.
 */
#include "render/hand_render.h"

#include <algorithm>

#include "render/gl_program.h"
#include "render/mat4_ops.h"
#include "render/world_gl.h"

namespace {

constexpr const char* kHandVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in float a_layer;
layout(location = 3) in vec4 a_color;
uniform mat4 u_proj;
out vec3 v_uv;
out vec4 v_color;
void main() {
    gl_Position = u_proj * vec4(a_position, 1.0);
    v_uv = vec3(a_uv, a_layer);
    v_color = a_color;
}
)";

// The cut is on the texture's own alpha, before the tint, and agrees with the sprite mask: alpha
// 26 is 0.102 and stays, 25 is 0.098 and is dropped.
constexpr const char* kHandFragment = R"(#version 330 core
uniform sampler2DArray u_textures;
in vec3 v_uv;
in vec4 v_color;
out vec4 frag_colour;
void main() {
    vec4 t = texture(u_textures, v_uv);
    if (t.a < 0.1) discard;
    frag_colour = t * v_color;
}
)";

constexpr GLint kHandTextureUnit = 3;

// Draws the hand's model triangles with the entity program: the hand projection, an
// eye at the origin and fog pushed far beyond the arm.
void hand_models_flush(WorldRenderer& renderer, const Mat4& proj) {
    std::vector<EntityVertex>& list = renderer.hand_model_vertices;
    ModelBatchView view;
    view.view_proj = proj.data();
    view.fog_start = 100000.0f;
    view.fog_end = 1000000.0f;
    model_batch_draw(renderer.model_program, renderer.gl, list.data(), list.size(), view);
    list.clear();
}

ModelDrawParams hand_draw_values(float layer, std::array<float, 2> extent, const std::array<uint8_t, 4>& colour) {
    ModelDrawParams params;
    params.texture_layer = layer;
    params.uv_extent = extent;
    params.colour = colour;
    return params;
}

}  // namespace

// The arm's matrix is the hand pose, then a 1/16 scale, then the part's pivot and scale with a
// fixed roll of 0.1 radians in place of the model's own rotation. The sleeve is rendered under
// that same matrix, so it follows the arm.
void hand_bare_arm_mesh(const HandFrame& frame, std::vector<EntityVertex>& out) {
    if (!frame.player) return;
    const std::array<uint8_t, 4> colour = hand_light_bytes(frame.light);
    const ModelLayer& layer = *frame.player;
    const ModelPart* arm = model_part_find("right_arm", layer.root);
    if (!arm) return;
    Mat4 m = hand_pose_matrix(frame.pose, frame.pitch, frame.yaw, true);
    mat4_then(m, mat4_scaling(0.0625f, 0.0625f, 0.0625f));
    const Mat34 world = mat34_mul(mat34_from_mat4(m), model_part_matrix(arm->pivot, {0, 0, 0.1f}, arm->scale));
    const ModelDrawParams params = hand_draw_values(frame.skin_layer, frame.skin_extent, colour);
    for (const ModelCube& cube : arm->cubes)
        model_cube_mesh(layer.texture_width, layer.texture_height, cube, world, params, out);
    for (const ModelPart& sleeve : arm->children) model_part_tree_render(layer, sleeve, world, params, out);
}

// Gathers everything in a local HandResources and moves it into the renderer last, so a failed
// link returns with hand_batch as it was. Needs a current GL context.
void hand_renderer_new(WorldRenderer& renderer, std::span<const PngImage> sprites) {
    const GlFunctions& gl = renderer.gl;
    auto program = gl_link_program(gl, kHandVertex, kHandFragment);
    if (!program) return;
    HandResources hand;
    hand.program = *program;
    static_assert(kHandVertexFloats == 3 + 2 + 1 + 4);
    gl_float_vertex_array(gl, hand.vao, hand.vbo, {3, 2, 1, 4});

    // One layer per sprite up to the driver's limit; at least one, so the array exists.
    GLint limit = 0;
    gl.glGetIntegerv(world_gl::MAX_ARRAY_TEXTURE_LAYERS, &limit);
    const size_t count = std::min(sprites.size(), size_t(std::max(limit, 1)));
    // Zeroed, so a layer is clear until copied over. Each layer takes 16 * 16 * 4 = 1024 bytes, so
    // sprite 2 starts at byte 2048.
    std::vector<uint8_t> texels(std::max<size_t>(count, 1) * 16 * 16 * 4, 0);
    hand.sprite_masks.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const SpriteLayer layer = sprite_layer_from_image(sprites[i]);
        std::copy(layer.rgba.begin(), layer.rgba.end(), texels.begin() + ptrdiff_t(i * layer.rgba.size()));
        hand.sprite_masks[i] = layer.mask;
    }
    gl.glGenTextures(1, &hand.texture);
    gl.glActiveTexture(GL_TEXTURE0 + kHandTextureUnit);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, hand.texture);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GLint(GL_RGBA8), 16, 16, GLsizei(std::max<size_t>(count, 1)), 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, texels.data());
    // Only level 0 is uploaded. The default minifying filter wants mipmaps, without which the
    // texture would be incomplete.
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GLint(GL_NEAREST));
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GLint(GL_NEAREST));
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glUseProgram(hand.program);
    // glUniform1i acts on the program in use, so glUseProgram comes first. The value stays with
    // the program, so the flush only has to bind the texture to this unit.
    gl.glUniform1i(gl.glGetUniformLocation(hand.program, "u_textures"), kHandTextureUnit);
    hand.u_proj = gl.glGetUniformLocation(hand.program, "u_proj");
    renderer.hand_batch = std::move(hand);
}

void textured_batch_flush(HandResources& hand, const GlFunctions& gl, std::vector<float>& vertices, const Mat4& proj) {
    if (vertices.empty()) return;
    gl.glUseProgram(hand.program);
    gl.glUniformMatrix4fv(hand.u_proj, 1, GL_FALSE, proj.data());
    gl.glActiveTexture(GL_TEXTURE0 + kHandTextureUnit);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, hand.texture);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindVertexArray(hand.vao);
    gl.glBindBuffer(GL_ARRAY_BUFFER, hand.vbo);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STREAM_DRAW);
    // With culling off a triangle shows from both sides, whatever winding the item's transform
    // leaves it. Culling ends up on and blending off, whatever they were before.
    gl.glDisable(GL_CULL_FACE);
    gl.glEnable(GL_BLEND);
    // Alpha has its own factors so an opaque target stays opaque: 0.5 over 1 gives 0.5 + 1 * 0.5 =
    // 1, where the colour factors would give 0.75.
    gl.glBlendFuncSeparate(world_gl::SRC_ALPHA, world_gl::ONE_MINUS_SRC_ALPHA, world_gl::ONE, world_gl::ONE_MINUS_SRC_ALPHA);
    gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size() / kHandVertexFloats));
    gl.glDisable(GL_BLEND);
    gl.glEnable(GL_CULL_FACE);
    vertices.clear();
}

void hand_render(WorldRenderer& renderer, const HandFrame& frame) {
    const GlFunctions& gl = renderer.gl;
    gl.glClear(GL_DEPTH_BUFFER_BIT);
    gl.glEnable(GL_DEPTH_TEST);
    const Mat4 proj = hand_projection(frame.width, frame.height);
    const std::array<uint8_t, 4> colour = hand_light_bytes(frame.light);
    // The hand's own list: the frame's entity list still holds the entities the world
    // pass drew, and drawing it again here would paint them over the view.
    renderer.hand_model_vertices.clear();
    switch (frame.item.kind) {
        case -1:
            hand_bare_arm_mesh(frame, renderer.hand_model_vertices);
            hand_models_flush(renderer, proj);
            return;
        case 2: {
            if (!frame.item_model) return;
            Mat4 m = display_transform_matrix(hand_pose_matrix(frame.pose, frame.pitch, frame.yaw, false),
                                              frame.item.transform);
            // Flipping two axes rather than one amounts to a half turn about x, which keeps the
            // triangles' winding.
            mat4_then(m, mat4_scaling(1, -1, -1));
            model_part_render(frame.item_model->texture_width, frame.item_model->texture_height,
                              frame.item_model->root, mat34_from_mat4(m), PoseCallback{},
                              hand_draw_values(frame.item_layer, frame.item_extent, colour),
                              renderer.hand_model_vertices);
            hand_models_flush(renderer, proj);
            return;
        }
        case 0:
        case 1: {
            if (!renderer.hand_batch) return;
            HandResources& hand = *renderer.hand_batch;
            // Going through the bytes holds the light to 0..1 as for the models: a channel of 1.3
            // becomes 255, then 1.0.
            const std::array<float, 3> light{colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f};
            item_model_mesh(hand.vertices, hand.sprite_masks,
                            hand_pose_matrix(frame.pose, frame.pitch, frame.yaw, false), frame.item, light);
            textured_batch_flush(hand, gl, hand.vertices, proj);
            return;
        }
        default: return;
    }
}
