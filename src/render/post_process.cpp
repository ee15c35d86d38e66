/*
 * Draws two full-screen passes over the frame, motion blur and a colour filter. Both work from a
 * copy, because a framebuffer must not be sampled while it is drawn to: copy_drawing blits the
 * drawing framebuffer into a texture that allocate_copy sizes. The blur blends in the copy kept
 * from the last call and then takes a new one; the filter copies first and then redraws the image.
 * Each builds its GL objects on first use.
 */
#include "render/post_process.h"

#include <algorithm>
#include <string>

#include "render/gl_program.h"
#include "render/world_gl.h"

namespace {

// One triangle that covers the screen without a vertex buffer: ids 0, 1 and 2 give (-1, -1), (3,
// -1) and (-1, 3), and the parts outside are clipped.
constexpr const char* kFullScreenVertex = R"(#version 330 core
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Dividing by the target size gives coordinates from 0 to 1, so the half-size copy stretches over
// the window. The alpha is the weight of the old picture in the blend.
constexpr const char* kFrameBlendFragment = R"(#version 330 core
uniform sampler2D u_previous;
uniform float u_alpha;
uniform vec2 u_target;
out vec4 frag_colour;
void main() {
    frag_colour = vec4(texture(u_previous, gl_FragCoord.xy / u_target).rgb, u_alpha);
}
)";

// edge is the squared distance from the centre in units of the height: 0.25 at the middle of the
// top side, about 1.04 in a 16:9 corner, where the vignette is at full strength. Red and blue are
// read shifted in opposite directions while green stays put, so colour fringes grow outwards. The
// flash is added and then also mixed in by its square, so a strong one drowns the picture.
constexpr const char* kScreenFilterFragment = R"(#version 330 core
uniform sampler2D u_scene;
uniform vec2 u_size;
uniform float u_vignette;
uniform vec3 u_vignette_color;
uniform float u_aberration;
uniform float u_desaturate;
uniform float u_flash;
uniform vec3 u_flash_color;
out vec4 frag_colour;
void main() {
    vec2 uv = gl_FragCoord.xy / u_size;
    vec2 c = uv - 0.5;
    vec2 shaped = c * vec2(u_size.x / u_size.y, 1.0);
    float edge = dot(shaped, shaped);
    vec2 shift = c * (u_aberration / u_size.y) * (0.4 + edge * 2.5);
    vec3 colour = vec3(texture(u_scene, uv + shift).r, texture(u_scene, uv).g, texture(u_scene, uv - shift).b);
    float grey = dot(colour, vec3(0.299, 0.587, 0.114));
    colour = mix(colour, grey * vec3(1.02, 0.98, 1.06), u_desaturate);
    float v = smoothstep(0.12, 0.85, edge) * u_vignette;
    colour = mix(colour, colour * 0.25 + u_vignette_color * 0.35, v);
    colour = colour + u_flash_color * u_flash * 0.9;
    colour = mix(colour, u_flash_color, u_flash * u_flash * 0.5);
    frag_colour = vec4(colour, 1.0);
}
)";

// Allocates the copy texture (bound on unit 0) at the size and attaches it to fbo,
// then gives the drawing framebuffer back.
void allocate_copy(const GlFunctions& gl, GLuint texture, GLuint fbo, GLsizei w, GLsizei h, GLint drawing) {
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GLint(GL_RGBA8), w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(GL_LINEAR));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(GL_LINEAR));
    // The filter's shifted reads can fall outside the picture; they repeat the border pixel
    // instead of wrapping.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(world_gl::CLAMP_TO_EDGE));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(world_gl::CLAMP_TO_EDGE));
    gl.glBindFramebuffer(world_gl::DRAW_FRAMEBUFFER, fbo);
    gl.glFramebufferTexture2D(world_gl::DRAW_FRAMEBUFFER, world_gl::COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    gl.glBindFramebuffer(world_gl::DRAW_FRAMEBUFFER, GLuint(drawing));
}

// Copies the drawing framebuffer's w x h image into fbo at cw x ch, then rebinds the
// framebuffers that were bound.
void copy_drawing(const GlFunctions& gl, GLuint fbo, GLint drawing, GLsizei w, GLsizei h, GLsizei cw, GLsizei ch,
                  GLenum filter) {
    GLint reading = 0;
    gl.glGetIntegerv(world_gl::READ_FRAMEBUFFER_BINDING, &reading);
    // A blit reads from the read binding, so the framebuffer being drawn to is bound there for the
    // moment.
    gl.glBindFramebuffer(world_gl::READ_FRAMEBUFFER, GLuint(drawing));
    gl.glBindFramebuffer(world_gl::DRAW_FRAMEBUFFER, fbo);
    gl.glBlitFramebuffer(0, 0, w, h, 0, 0, cw, ch, GL_COLOR_BUFFER_BIT, filter);
    gl.glBindFramebuffer(world_gl::DRAW_FRAMEBUFFER, GLuint(drawing));
    gl.glBindFramebuffer(world_gl::READ_FRAMEBUFFER, GLuint(reading));
}

// A window side as a copy's side: at least 1 (a minimised window), at most what GL
// sizes hold.
GLsizei copy_extent(uint32_t side) {
    return GLsizei(std::min<uint32_t>(std::max(side, 1u), 1u << 30));
}

void create_copy_objects(const GlFunctions& gl, GLuint& vao, GLuint& texture, GLuint& fbo) {
    gl.glGenVertexArrays(1, &vao);
    gl.glGenTextures(1, &texture);
    gl.glGenFramebuffers(1, &fbo);
}

}  // namespace

void motion_blur_apply(const GlFunctions& gl, MotionBlur& blur, uint32_t width, uint32_t height, bool on,
                       float strength) {
    if (!on) {
        // The held picture is dropped but the GL objects stay, so switching back on does not blend
        // in an old frame.
        if (blur.state != MotionBlur::State::Unbuilt) blur.state = MotionBlur::State::Empty;
        return;
    }
    if (blur.state == MotionBlur::State::Unbuilt) {
        auto program = gl_link_program(gl, kFullScreenVertex, kFrameBlendFragment);
        if (!program) return;  // tried again on the next call
        blur.program = *program;
        create_copy_objects(gl, blur.vao, blur.texture, blur.fbo);
        gl.glUseProgram(blur.program);
        gl.glUniform1i(gl.glGetUniformLocation(blur.program, "u_previous"), 0);
        blur.u_alpha = gl.glGetUniformLocation(blur.program, "u_alpha");
        blur.u_target = gl.glGetUniformLocation(blur.program, "u_target");
        blur.copy_width = blur.copy_height = 0;
        blur.state = MotionBlur::State::Empty;
    }
    const GLsizei w = copy_extent(width), h = copy_extent(height);
    // Half size each way, 1920 x 1080 to 960 x 540, so a quarter of the pixels; a side of 1 stays
    // 1.
    const GLsizei hw = std::max(w / 2, 1), hh = std::max(h / 2, 1);
    GLint drawing = 0;
    gl.glGetIntegerv(world_gl::DRAW_FRAMEBUFFER_BINDING, &drawing);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, blur.texture);
    // New storage has no defined contents, so after a size change this call only takes a copy and
    // blends nothing.
    if (hw != blur.copy_width || hh != blur.copy_height) {
        allocate_copy(gl, blur.texture, blur.fbo, hw, hh, drawing);
        blur.copy_width = hw;
        blur.copy_height = hh;
    } else if (blur.state == MotionBlur::State::Held) {
        gl.glUseProgram(blur.program);
        // The cap leaves at least 5 percent of the new frame, so old pictures fade.
        gl.glUniform1f(blur.u_alpha, std::clamp(strength, 0.0f, 0.95f));
        gl.glUniform2f(blur.u_target, float(w), float(h));
        gl.glBindVertexArray(blur.vao);
        gl.glDisable(GL_DEPTH_TEST);
        gl.glDisable(GL_CULL_FACE);
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(world_gl::SRC_ALPHA, world_gl::ONE_MINUS_SRC_ALPHA);
        gl.glDrawArrays(GL_TRIANGLES, 0, 3);
        gl.glBindVertexArray(0);
        // Set to fixed values, not to what they were before the call; later drawing has to expect
        // that.
        gl.glDisable(GL_BLEND);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glEnable(GL_CULL_FACE);
    }
    // Copied after the blend, so older frames live on in it: at strength 0.5 the newest frame
    // weighs 0.5, the one before 0.25, then 0.125.
    copy_drawing(gl, blur.fbo, drawing, w, h, hw, hh, GL_LINEAR);
    blur.state = MotionBlur::State::Held;
}

bool screen_effects_visible(const ScreenEffects& e) {
    // Written as "not all at or below" so that NaN values count as nothing to draw.
    return e.vignette > 0.001f || e.aberration > 0.05f || e.desaturate > 0.001f || e.flash > 0.001f;
}

ScreenFilterUniforms screen_filter_uniforms(const ScreenEffects& e, uint32_t height) {
    const float h = float(std::max(height, 1u));
    // The aberration is meant for a height of 1080: 2 becomes 4 at 2160. The shader divides by the
    // height again, so the shift covers the same share of the picture at either size.
    return {std::clamp(e.vignette, 0.0f, 1.0f), std::max(e.aberration, 0.0f) * h / 1080.0f,
            std::clamp(e.desaturate, 0.0f, 1.0f), std::clamp(e.flash, 0.0f, 1.0f)};
}

void post_process_apply(const GlFunctions& gl, ScreenFilter& filter, uint32_t width, uint32_t height,
                        const ScreenEffects& effects, const std::function<void(std::string_view)>& log) {
    // Comes before the build, so the program is linked only once an effect shows.
    if (!screen_effects_visible(effects)) return;
    if (!filter.ready) {
        auto program = gl_link_program(gl, kFullScreenVertex, kScreenFilterFragment);
        if (!program) {
            if (log) log("schermfilter: " + program.error().message);
            // ready stays false, so the next call with a visible effect tries again.
            return;
        }
        filter.program = *program;
        create_copy_objects(gl, filter.vao, filter.texture, filter.fbo);
        gl.glUseProgram(filter.program);
        gl.glUniform1i(gl.glGetUniformLocation(filter.program, "u_scene"), 0);
        const auto at = [&](const char* name) { return gl.glGetUniformLocation(filter.program, name); };
        filter.u_size = at("u_size");
        filter.u_vignette = at("u_vignette");
        filter.u_vignette_color = at("u_vignette_color");
        filter.u_aberration = at("u_aberration");
        filter.u_desaturate = at("u_desaturate");
        filter.u_flash = at("u_flash");
        filter.u_flash_color = at("u_flash_color");
        filter.ready = true;
    }
    const GLsizei w = copy_extent(width), h = copy_extent(height);
    GLint drawing = 0;
    gl.glGetIntegerv(world_gl::DRAW_FRAMEBUFFER_BINDING, &drawing);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, filter.texture);
    if (w != filter.copy_width || h != filter.copy_height) {
        allocate_copy(gl, filter.texture, filter.fbo, w, h, drawing);
        filter.copy_width = w;
        filter.copy_height = h;
    }
    // Same size on both sides, so nearest copies the pixels unchanged.
    copy_drawing(gl, filter.fbo, drawing, w, h, w, h, GL_NEAREST);
    const ScreenFilterUniforms u = screen_filter_uniforms(effects, uint32_t(h));
    gl.glUseProgram(filter.program);
    gl.glUniform2f(filter.u_size, float(w), float(h));
    gl.glUniform1f(filter.u_vignette, u.vignette);
    gl.glUniform3f(filter.u_vignette_color, effects.vignette_color[0], effects.vignette_color[1],
                   effects.vignette_color[2]);
    gl.glUniform1f(filter.u_aberration, u.aberration);
    gl.glUniform1f(filter.u_desaturate, u.desaturate);
    gl.glUniform1f(filter.u_flash, u.flash);
    gl.glUniform3f(filter.u_flash_color, effects.flash_color[0], effects.flash_color[1], effects.flash_color[2]);
    gl.glBindTexture(GL_TEXTURE_2D, filter.texture);
    gl.glBindVertexArray(filter.vao);
    gl.glDisable(GL_DEPTH_TEST);
    // The shader has already worked the scene in, so its output replaces the frame instead of
    // blending.
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_CULL_FACE);
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    gl.glBindVertexArray(0);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glEnable(GL_CULL_FACE);
}
