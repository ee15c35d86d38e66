/*
 * Turns the shapes of cracked blocks into textured triangles and blends them over the scene
 * already drawn. crack_overlay_new sets up the program, the vertex layout and a texture array in
 * which the layer number is the crack stage. Faces go into CrackOverlay::vertices through
 * crack_geometry_append; crack_overlay_draw uploads, draws and then clears them, so they have to
 * be appended again for each frame. Positions are relative to the camera block, and view_proj has
 * to expect that.
 */
#include "render/crack_overlay.h"

#include <algorithm>

#include "render/gl_program.h"
#include "render/world_gl.h"

namespace {

// All vertices of a box carry the same layer, so interpolation leaves it unchanged across a
// triangle.
constexpr const char* kCrackVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in float a_layer;
uniform mat4 u_view_proj;
out vec3 v_uv;
void main() {
    gl_Position = u_view_proj * vec4(a_position, 1.0);
    v_uv = vec3(a_uv, a_layer);
}
)";

// The colour blending used for the draw ignores the source alpha, so nearly transparent texels
// would still change the scene if they were not discarded.
constexpr const char* kCrackFragment = R"(#version 330 core
uniform sampler2DArray u_cracks;
in vec3 v_uv;
out vec4 frag_colour;
void main() {
    vec4 c = texture(u_cracks, v_uv);
    if (c.a < 0.1) discard;
    frag_colour = c;
}
)";

// In blocks, on every side: it lifts the crack faces off the block's own faces, which would
// otherwise lie in the same plane and fight over depth.
constexpr float kCrackGrow = 0.002f;

// The numbers are axes, 0 to 2 for x, y and z. In a BlockBox the same index gives the lower bound
// and index + 3 the upper one.
struct FaceAxes {
    size_t normal, u, v;
    bool positive;
};
// −X, +X, −Y, +Y, −Z, +Z.
constexpr std::array<FaceAxes, 6> kCrackFaces{{{0, 2, 1, false},
                                               {0, 2, 1, true},
                                               {1, 0, 2, false},
                                               {1, 0, 2, true},
                                               {2, 0, 1, false},
                                               {2, 0, 1, true}}};

// Subtracts in double, because far out a float cannot hold single blocks: 30000001 - 30000000
// gives exactly 1 here, but single precision would round the first number.
float block_offset(int32_t block, int64_t camera) { return float(double(block) - double(camera)); }

void append_box(const BlockBox& box, const std::array<float, 3>& base, float layer, std::vector<float>& out) {
    BlockBox g = box;
    for (size_t k = 0; k < 3; ++k) {
        g[k] -= kCrackGrow;
        g[k + 3] += kCrackGrow;
    }
    for (const FaceAxes& f : kCrackFaces) {
        const float n = f.positive ? g[f.normal + 3] : g[f.normal];
        const std::array<std::array<float, 2>, 4> uv{{{g[f.u], g[f.v]}, {g[f.u + 3], g[f.v]}, {g[f.u + 3], g[f.v + 3]},
                                                      {g[f.u], g[f.v + 3]}}};
        const bool side = f.normal != 1;
        const auto vertex = [&](size_t corner) {
            std::array<float, 3> p{};
            p[f.normal] = n;
            p[f.u] = uv[corner][0];
            p[f.v] = uv[corner][1];
            // The texture is laid over the whole block, not stretched over each box, and the grown
            // rim is clamped back to 0 or 1. On side faces v is flipped so the image's first row
            // is at the top: a box ending at height 0.5 grows to 0.502 and gets v 0.498 there.
            const float tu = std::clamp(p[f.u], 0.0f, 1.0f);
            const float tv = side ? 1.0f - std::clamp(p[1], 0.0f, 1.0f) : std::clamp(p[f.v], 0.0f, 1.0f);
            out.insert(out.end(), {base[0] + p[0], base[1] + p[1], base[2] + p[2], tu, tv, layer});
        };
        for (size_t corner : {0, 1, 2, 0, 2, 3}) vertex(corner);
    }
}

}  // namespace

void crack_geometry_append(std::span<const CrackEntry> entries, const std::array<int64_t, 3>& camera_block,
                           std::vector<float>& out) {
    static constexpr BlockBox kCube{0, 0, 0, 1, 1, 1};
    for (const CrackEntry& e : entries) {
        // Keeps the layer within the ten of the array: stage -1 shows as 0 and stage 12 as 9.
        const float layer = float(std::clamp(e.stage, 0, 9));
        const std::array<float, 3> base{block_offset(e.x, camera_block[0]), block_offset(e.y, camera_block[1]),
                                        block_offset(e.z, camera_block[2])};
        if (e.boxes.empty()) append_box(kCube, base, layer, out);
        for (const BlockBox& box : e.boxes) append_box(box, base, layer, out);
    }
}

std::vector<uint8_t> crack_texture_layers(std::span<const std::span<const uint8_t>> stages) {
    std::vector<uint8_t> layers(kCrackStages * kCrackLayerBytes, 0xFF);
    // Stages past the tenth are ignored, and missing ones keep the white fill.
    for (size_t i = 0; i < std::min(stages.size(), kCrackStages); ++i)
        if (stages[i].size() == kCrackLayerBytes)
            std::copy(stages[i].begin(), stages[i].end(), layers.begin() + ptrdiff_t(i * kCrackLayerBytes));
    return layers;
}

Result<CrackOverlay> crack_overlay_new(const GlFunctions& gl, std::span<const std::span<const uint8_t>> stages) {
    CrackOverlay out;
    // Linked first, so a failure returns before the vertex array, buffer and texture are created.
    out.program = TRY(gl_link_program(gl, kCrackVertex, kCrackFragment));
    // The draw derives its vertex count from kCrackVertexFloats, so the constant has to match the
    // attribute sizes given below.
    static_assert(kCrackVertexFloats == 3 + 2 + 1);
    gl_float_vertex_array(gl, out.vao, out.vbo, {3, 2, 1});  // position, uv, stage

    const std::vector<uint8_t> layers = crack_texture_layers(stages);
    gl.glGenTextures(1, &out.texture);
    // The texture unit must be the same here, in the u_cracks uniform and in crack_overlay_draw.
    gl.glActiveTexture(GL_TEXTURE0 + 3);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, out.texture);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GLint(GL_RGBA8), 16, 16, GLsizei(kCrackStages), 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, layers.data());
    // The default minifying filter needs mipmaps; with only level 0 loaded, the texture would be
    // incomplete without this.
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GLint(GL_NEAREST));
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GLint(GL_NEAREST));
    // Coordinates reach exactly 1 on a face's far edge: wrapping there would sample
    // the opposite edge's column, so the edges clamp.
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GLint(world_gl::CLAMP_TO_EDGE));
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GLint(world_gl::CLAMP_TO_EDGE));
    gl.glActiveTexture(GL_TEXTURE0);
    // glUniform1i writes to the program in use, so this has to come first.
    gl.glUseProgram(out.program);
    gl.glUniform1i(gl.glGetUniformLocation(out.program, "u_cracks"), 3);
    out.u_view_proj = gl.glGetUniformLocation(out.program, "u_view_proj");
    return out;
}

void crack_overlay_draw(const GlFunctions& gl, CrackOverlay& crack, const Mat4& view_proj) {
    if (crack.vertices.empty()) return;
    gl.glUseProgram(crack.program);
    gl.glUniformMatrix4fv(crack.u_view_proj, 1, GL_FALSE, view_proj.data());
    gl.glActiveTexture(GL_TEXTURE0 + 3);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, crack.texture);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindVertexArray(crack.vao);
    gl.glBindBuffer(GL_ARRAY_BUFFER, crack.vbo);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(crack.vertices.size() * sizeof(float)), crack.vertices.data(),
                    GL_STREAM_DRAW);
    gl.glEnable(GL_BLEND);
    // Source times scene is added to scene times source: a crack value of 0.5 leaves the scene as
    // it is, 0.25 halves it and 1 doubles it.
    gl.glBlendFuncSeparate(world_gl::DST_COLOR, world_gl::SRC_COLOR, world_gl::ONE, world_gl::ZERO);
    gl.glEnable(world_gl::POLYGON_OFFSET_FILL);
    // Negative values pull the faces towards the viewer in depth, in addition to the growth of the
    // boxes.
    gl.glPolygonOffset(-1.0f, -10.0f);
    // The cracks are still tested against the scene's depth but leave it unchanged.
    gl.glDepthMask(GL_FALSE);
    gl.glDepthFunc(world_gl::LEQUAL);
    // The two faces of an axis share one corner order, so one of them is wound backwards and
    // culling would remove it.
    gl.glDisable(GL_CULL_FACE);
    gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(crack.vertices.size() / kCrackVertexFloats));
    gl.glBindVertexArray(0);
    gl.glEnable(GL_CULL_FACE);
    gl.glDepthFunc(world_gl::LESS);
    gl.glDepthMask(GL_TRUE);
    gl.glDisable(world_gl::POLYGON_OFFSET_FILL);
    gl.glDisable(GL_BLEND);
    // Without this the next frame would draw these faces again. The vector keeps its capacity for
    // reuse.
    crack.vertices.clear();
}
