/*
 * Draws the interface over a finished frame in stretches of vertices, and at blur markers softens
 * what has been drawn so far. ui_render_with_blur walks the marker copies that ui_finish_frame
 * makes, so that call has to come first. The blur shrinks the frame into one half-size texture,
 * passes it back and forth between two, and writes the result over the frame. UiBlurState carries
 * the GL objects and their current size from one blur to the next.
 */
#include "ui/ui_blur.h"

#include <algorithm>
#include <cstdint>

#include "platform/console.h"
#include "render/gl_program.h"
#include "ui/ui_gl.h"
#include "ui/ui_renderer.h"
#include "ui/ui_shaders.h"

namespace {

}  // namespace

// Both outcomes are remembered in the state, so later calls return at once without linking again.
bool ui_blur_prepare(UiBlurState& state, const GlFunctions& gl, const char* vertex_source, const char* fragment_source) {
    if (state.ready) return true;
    if (state.failed) return false;
    Result<GLuint> program = gl_link_program(gl, vertex_source, fragment_source);
    if (!program) {
        console_write(ConsoleStream::Err, "vervagen: " + program.error().message + "\n");
        state.failed = 1;
        return false;
    }
    state.program = *program;
    gl.glGenVertexArrays(1, &state.vao);
    gl.glGenTextures(2, state.textures);
    gl.glGenFramebuffers(2, state.framebuffers);
    // glUniform1i writes to the program in use, so this has to precede setting the sampler.
    gl.glUseProgram(state.program);
    gl.glUniform1i(gl.glGetUniformLocation(state.program, "u_in"), 0);
    state.u_dir = gl.glGetUniformLocation(state.program, "u_dir");
    state.u_radius = gl.glGetUniformLocation(state.program, "u_radius");
    state.u_size = gl.glGetUniformLocation(state.program, "u_size");
    // Targets are at least 1 x 1, so a stored size of zero makes the first ui_blur_frame allocate
    // them.
    state.size[0] = state.size[1] = 0;
    state.ready = 1;
    return true;
}

namespace {

GLuint bound_draw_framebuffer(const GlFunctions& gl) {
    GLint bound = 0;
    gl.glGetIntegerv(ui_gl::DRAW_FRAMEBUFFER_BINDING, &bound);
    return static_cast<GLuint>(bound);
}

// Gives both textures new storage and attaches them. The caller's framebuffer is bound again at
// the end, because ui_blur_frame asks for the bound one afterwards and must get the frame, not a
// blur target.
void resize_targets(UiBlurState& state, const GlFunctions& gl, GLsizei hw, GLsizei hh) {
    const GLuint previous = bound_draw_framebuffer(gl);
    for (int i = 0; i < 2; ++i) {
        gl.glBindTexture(GL_TEXTURE_2D, state.textures[i]);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(GL_RGBA8), hw, hh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        ui_gl::set_texture_filters(gl, GL_LINEAR);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, state.framebuffers[i]);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, ui_gl::COLOR_ATTACHMENT0, GL_TEXTURE_2D, state.textures[i], 0);
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, previous);
}

}  // namespace

void ui_blur_frame(UiBlurState& state, const GlFunctions& gl, int32_t width, int32_t height) {
    if (!ui_blur_prepare(state, gl, kUiBlurVertexShader, kUiBlurFragmentShader)) return;
    if (width <= 0 || height <= 0) return;
    // Halves round down but stay at least 1: a 1921 x 1 frame gets 960 x 1 targets.
    const GLsizei hw = std::max(width / 2, 1), hh = std::max(height / 2, 1);
    if (state.size[0] != static_cast<uint32_t>(hw) || state.size[1] != static_cast<uint32_t>(hh)) {
        state.size[0] = static_cast<uint32_t>(hw);
        state.size[1] = static_cast<uint32_t>(hh);
        resize_targets(state, gl, hw, hh);
    }
    const GLuint frame = bound_draw_framebuffer(gl);
    enum { A = 0, B = 1 };
    // Reading and drawing are bound apart so that the blit shrinks the frame into A; linear
    // filtering blends neighbouring pixels on the way.
    gl.glBindFramebuffer(ui_gl::READ_FRAMEBUFFER, frame);
    gl.glBindFramebuffer(ui_gl::DRAW_FRAMEBUFFER, state.framebuffers[A]);
    gl.glBlitFramebuffer(0, 0, width, height, 0, 0, hw, hh, GL_COLOR_BUFFER_BIT, GL_LINEAR);

    gl.glActiveTexture(GL_TEXTURE0);
    gl.glDisable(GL_DEPTH_TEST);
    // The passes must replace their target's pixels, not mix with them.
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_CULL_FACE);
    gl.glDepthMask(GL_FALSE);
    gl.glUseProgram(state.program);
    gl.glUniform1f(state.u_radius, 3.0f);
    gl.glUniform2f(state.u_size, static_cast<float>(hw), static_cast<float>(hh));
    gl.glBindVertexArray(state.vao);
    // Horizontal and vertical passes ping-pong between A and B; the last vertical pass
    // draws into the frame itself, stretched back with linear filtering.
    for (int pass = 0; pass < 6; ++pass) {
        const bool horizontal = pass % 2 == 0;
        const bool last = pass == 5;
        // Passes 0, 2 and 4 read A and write B; 1 and 3 read B and write A; 5 reads B and writes
        // the frame. No pass samples the texture it draws into.
        gl.glBindFramebuffer(GL_FRAMEBUFFER, last ? frame : state.framebuffers[horizontal ? B : A]);
        // Pass 1 keeps the half-size viewport of pass 0. The last pass leaves the viewport at full
        // size, which the next ui_draw_range relies on, as it sets none.
        if (last)
            gl.glViewport(0, 0, width, height);
        else if (horizontal)
            gl.glViewport(0, 0, hw, hh);
        gl.glBindTexture(GL_TEXTURE_2D, state.textures[horizontal ? A : B]);
        gl.glUniform2f(state.u_dir, horizontal ? 1.0f : 0.0f, horizontal ? 0.0f : 1.0f);
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glDepthMask(GL_TRUE);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glEnable(GL_CULL_FACE);
}

void ui_render_with_blur(UiBlurState& state, const GlFunctions& gl, UiDrawList& list, bool blur,
                         const PlayerPreview& preview, const UiPreviewDrawer* drawer, int32_t width, int32_t height) {
    const uint32_t w = static_cast<uint32_t>(std::max(width, 0)), h = static_cast<uint32_t>(std::max(height, 0));
    int32_t start = 0;
    // With 1200 vertices, a blur marker at 600 and a preview marker at 900, this draws 0 to 600,
    // blurs, draws 600 to 900, calls the drawer, then draws the rest. A marker that does not apply
    // leaves start alone, so its vertices join the next stretch. Markers need ascending positions,
    // or start would move back and vertices be drawn twice.
    for (const UiMarkerCopy& marker : list.marker_copy) {
        const int32_t at = static_cast<int32_t>(std::min<uint32_t>(marker.vertex, INT32_MAX));
        if (marker.kind == static_cast<uint8_t>(UiMarkerKind::Blur) && blur) {
            ui_draw_range(list, gl, w, h, start, at);
            ui_blur_frame(state, gl, width, height);
            start = at;
        } else if (marker.kind == static_cast<uint8_t>(UiMarkerKind::PlayerPreview) && drawer && *drawer &&
                   preview.enabled != 0) {
            ui_draw_range(list, gl, w, h, start, at);
            (*drawer)(preview, width, height);
            start = at;
        }
    }
    // ui_draw_range cuts the open end down to the uploaded vertex count.
    ui_draw_range(list, gl, w, h, start, INT32_MAX);
}
