/*
 * Owns the GL side of a draw list: creating its program, textures and vertex buffer, uploading a
 * frame's data, and drawing ranges of it. The GL names live in UiDrawList, which is passed to
 * these calls. After the list is filled, ui_finish_frame uploads its vertices and changed text
 * rows and records the vertex count and markers; ui_draw_range then draws from that upload and may
 * run several times. The map texture is uploaded separately, when its pixels are supplied.
 */
#include "ui/ui_renderer.h"

#include <algorithm>
#include <cstdint>

#include "platform/clock.h"
#include "render/gl_program.h"
#include "ui/ui_gl.h"
#include "ui/ui_shaders.h"

namespace {

GLuint make_texture(const GlFunctions& gl, GLsizei width, GLsizei height, const uint8_t* pixels, GLenum filter) {
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(GL_RGBA8), width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // GL's default minifying filter expects mipmaps, and only level 0 is filled here, so the
    // filter must be set before the texture can be sampled. The new texture stays bound.
    ui_gl::set_texture_filters(gl, filter);
    return texture;
}

}  // namespace

Result<UiDrawList> ui_renderer_new(const GlFunctions& gl, const std::vector<GuiSprite>& sprites) {
    return ui_renderer_from_atlas(gl, sprite_atlas_build(sprites));
}

Result<UiDrawList> ui_renderer_from_atlas(const GlFunctions& gl, SpriteAtlas atlas) {
    // Linking comes before any texture or buffer is made, so a failed link leaves none of them
    // behind.
    const GLuint program = TRY(gl_link_program(gl, kUiVertexShader, kUiFragmentShader));
    UiDrawList list = ui_draw_list_from_atlas(atlas);
    list.program = program;
    list.atlas_texture = make_texture(gl, static_cast<GLsizei>(atlas.side), static_cast<GLsizei>(atlas.rows),
                                      atlas.pixels.data(), GL_NEAREST);
    atlas.pixels = {};  // the texture holds them now

    gl.glGenVertexArrays(1, &list.vao);
    gl.glBindVertexArray(list.vao);
    gl.glGenBuffers(1, &list.vbo);
    // The attribute pointers below record the buffer bound at that moment in the vertex array, so
    // ui_draw_range needs to bind the vertex array alone.
    gl.glBindBuffer(GL_ARRAY_BUFFER, list.vbo);
    struct Attribute {
        GLint floats;
        size_t offset;
    };
    // Float count and byte offset for locations 0 to 4, packed without gaps: the last starts at 36
    // and ends at 36 + 3 * 4 = 48. A change to the vertex layout has to be made here as well.
    const Attribute attributes[] = {{2, 0}, {2, 8}, {4, 16}, {1, 32}, {3, 36}};
    for (GLuint location = 0; location < 5; ++location) {
        gl.glEnableVertexAttribArray(location);
        gl.glVertexAttribPointer(location, attributes[location].floats, GL_FLOAT, GL_FALSE,
                                 static_cast<GLsizei>(kUiVertexFloats * sizeof(float)),
                                 reinterpret_cast<const void*>(attributes[location].offset));
    }

    gl.glUseProgram(program);
    // The position in this list is the texture unit, so the order must match the units array in
    // ui_draw_range.
    const char* const samplers[] = {"u_atlas", "u_icons", "u_ui", "u_map"};
    for (GLint unit = 0; unit < 4; ++unit) gl.glUniform1i(gl.glGetUniformLocation(program, samplers[unit]), unit);

    // The text texture is made with the first glyph, which uploads all: no text quad
    // samples it before, and a list that never shows text (the crosshair's) never
    // clears the 16 MB of an empty one.
    list.u_screen = gl.glGetUniformLocation(program, "u_screen");
    list.u_glint_rect = gl.glGetUniformLocation(program, "u_glint_rect");
    list.u_glint_offset = gl.glGetUniformLocation(program, "u_glint_offset");
    list.u_atlas_stretch = gl.glGetUniformLocation(program, "u_atlas_stretch");
    gl.glGenTextures(1, &list.icons_texture);
    return list;
}

void ui_finish_frame(UiDrawList& list, const GlFunctions& gl) {
    const std::optional<UiDirtyRows> rows = ui_text_atlas_take_dirty_rows(list.text_atlas);
    // The first upload creates the texture from the whole atlas; later ones send the changed rows
    // at full width. For rows 100 up to 120, that is 20 rows read from 100 row lengths into the
    // pixels.
    if (rows && !list.text_atlas.pixels.empty()) {
        if (list.text_texture == 0) {
            const auto side = static_cast<GLsizei>(kUiTextAtlasSide);
            list.text_texture = make_texture(gl, side, side, list.text_atlas.pixels.data(), GL_LINEAR);
        } else {
            gl.glBindTexture(GL_TEXTURE_2D, list.text_texture);
            gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(rows->first),
                               static_cast<GLsizei>(kUiTextAtlasSide), static_cast<GLsizei>(rows->end - rows->first),
                               GL_RGBA, GL_UNSIGNED_BYTE, list.text_atlas.pixels.data() + rows->first * kUiTextAtlasRowBytes);
        }
    }
    list.vertex_count = static_cast<int32_t>(list.vertices.size() / kUiVertexFloats);
    // Drawing reads this copy, so the markers stay in step with the uploaded vertices even if the
    // list's own markers change afterwards.
    list.marker_copy.clear();
    for (const UiMarker& m : list.markers) list.marker_copy.push_back({static_cast<uint32_t>(m.vertex), m.kind});
    gl.glBindBuffer(GL_ARRAY_BUFFER, list.vbo);
    // Replaces the whole buffer store, so its size follows the list from frame to frame.
    gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(float)),
                    list.vertices.data(), GL_STREAM_DRAW);
}

namespace {

// The glint's animation starts with the first draw that sets it, once per process.
uint64_t glint_elapsed_millis() {
    static const uint64_t start = clock_monotonic_nanos();
    return (clock_monotonic_nanos() - start) / 1000000;
}

}  // namespace

void ui_draw_range(UiDrawList& list, const GlFunctions& gl, uint32_t width, uint32_t height, int32_t start, int32_t end) {
    // Callers may pass INT32_MAX for "to the end".
    end = std::min(end, list.vertex_count);
    // An empty or backward range returns before any GL state is touched. The subtraction is done
    // in 64 bits so that it cannot overflow.
    if (static_cast<int64_t>(end) - start <= 0) return;
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glEnable(GL_BLEND);
    // Inverting computes source * (1 - target) + target * (1 - source): a white source turns 0.2
    // into 0.8 and a black one changes nothing. The other mode adds the source unscaled, so its
    // colours must already be multiplied by their alpha.
    if (list.invert)
        gl.glBlendFunc(ui_gl::ONE_MINUS_DST_COLOR, ui_gl::ONE_MINUS_SRC_COLOR);
    else
        gl.glBlendFunc(ui_gl::ONE, ui_gl::ONE_MINUS_SRC_ALPHA);
    gl.glUseProgram(list.program);
    gl.glUniform2f(list.u_screen, static_cast<float>(width), static_cast<float>(height));
    // The atlas texture may be less high than wide. With side 1024 and 256 rows, y = 128 is 0.125
    // of the side, and times the ratio 4 it is 0.5 of the height.
    gl.glUniform1f(list.u_atlas_stretch, static_cast<float>(list.atlas_side) / static_cast<float>(list.atlas_rows));
    if (auto glint = list.sprites.find("misc/enchanted_glint_item"); glint != list.sprites.end()) {
        const float side = static_cast<float>(list.atlas_side);
        const UiRect& r = glint->second;
        gl.glUniform4f(list.u_glint_rect, r.x / side, r.y / side, r.width / side, r.height / side);
        // Four counts per millisecond, so x repeats after 27.5 seconds and y after 7.5. At 10
        // seconds t is 40000, giving about -0.364 and 0.333. The remainder is taken on integers,
        // before a float could lose precision in a long run.
        const uint64_t t = glint_elapsed_millis() * 4;
        gl.glUniform2f(list.u_glint_offset, -static_cast<float>(t % 110000) / 110000.0f,
                       static_cast<float>(t % 30000) / 30000.0f);
    }
    const GLuint units[4] = {list.atlas_texture, list.icons_texture, list.text_texture, list.map_texture};
    // Counting down leaves unit 0 active, so later binds, such as those of an upload, land there.
    for (int unit = 3; unit >= 0; --unit) {
        gl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        gl.glBindTexture(GL_TEXTURE_2D, units[unit]);
    }
    gl.glBindVertexArray(list.vao);
    gl.glDrawArrays(GL_TRIANGLES, start, end - start);
    // These are fixed values, not the state found on entry: blending off, depth test and culling
    // on.
    gl.glDisable(GL_BLEND);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glEnable(GL_CULL_FACE);
}

void ui_upload_map_texture(UiDrawList& list, const GlFunctions& gl, uint64_t width, uint64_t height,
                           std::span<const uint8_t> pixels) {
    // Dividing the size instead of multiplying width by height cannot overflow, and the floor of 1
    // covers a zero width. Too few pixels leave the earlier map texture as it was.
    if (pixels.size() / 4 / std::max<uint64_t>(width, 1) < height) return;
    // Filters belong to the texture object and outlast new pixels, so they are set just once.
    if (list.map_texture == 0) {
        gl.glGenTextures(1, &list.map_texture);
        gl.glBindTexture(GL_TEXTURE_2D, list.map_texture);
        ui_gl::set_texture_filters(gl, GL_NEAREST);
    }
    gl.glBindTexture(GL_TEXTURE_2D, list.map_texture);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Storage is specified anew on each call, so the map may change size between uploads.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(GL_RGBA8), static_cast<GLsizei>(width),
                    static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

// Needs 256 * 256 * 4 = 262144 bytes; with one byte less, the division gives 255 rows and nothing
// is uploaded.
void ui_upload_map_texture_256(UiDrawList& list, const GlFunctions& gl, std::span<const uint8_t> pixels) {
    ui_upload_map_texture(list, gl, 256, 256, pixels);
}
