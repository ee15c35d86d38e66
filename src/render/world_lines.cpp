/*
 * Draws the late steps of a world frame from data held in the shared WorldRenderer: cracks,
 * particles, hand batch, added triangles, text, outline, weather and clouds. world_render_lines
 * runs them in that fixed order and writes two GPU timestamps between them. The install functions
 * build the optional resources beforehand, and a step whose resource is missing is skipped. The
 * triangle program is the exception, as it is built at its first use. The drawing helpers here
 * upload their vertices afresh on each call, and put back the blend, cull and depth-write switches
 * they change, because the next step relies on them.
 */
#include "render/world_lines.h"

#include "render/cloud_layer.h"
#include "render/gl_program.h"
#include "render/hand_render.h"
#include "render/world_gl.h"

namespace {

constexpr const char* kTriangleVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
uniform mat4 u_view_proj;
out vec4 v_color;
void main() {
    gl_Position = u_view_proj * vec4(a_position, 1.0);
    v_color = a_color;
}
)";

// Passes the vertex colour straight through with no fog or texture, so fading has to come from the
// colour and alpha in the vertices.
constexpr const char* kTriangleFragment = R"(#version 330 core
in vec4 v_color;
out vec4 frag_colour;
void main() { frag_colour = v_color; }
)";

// Three position floats and four colour floats. This has to agree with the {3, 4} layout in
// build_triangle_program, since the vertex count is the float count divided by it: 42 floats give
// 6 vertices, or two triangles.
constexpr size_t kTriangleVertexFloats = 7;
constexpr size_t kLineVertexFloats = 7;

// Links first and returns the error at once if that fails, so the vertex array and buffer are made
// only for a program that exists.
Result<TriangleProgram> build_triangle_program(const GlFunctions& gl) {
    TriangleProgram out;
    out.program = TRY(gl_link_program(gl, kTriangleVertex, kTriangleFragment));
    gl_float_vertex_array(gl, out.vertex_array, out.vertex_buffer, {3, 4});  // position, colour
    out.u_view_proj = gl.glGetUniformLocation(out.program, "u_view_proj");
    return out;
}

void draw_triangles(WorldRenderer& r, const Mat4& view_proj) {
    const GlFunctions& gl = r.gl;
    if (!r.triangle_program) {
        auto built = build_triangle_program(gl);
        if (!built) {
            // Kept as it is: each frame with triangles tries the build again.
            r.log("bliksem: " + built.error().message);
            return;
        }
        r.triangle_program = std::move(built).value();
    }
    const TriangleProgram& p = *r.triangle_program;
    gl.glUseProgram(p.program);
    gl.glUniformMatrix4fv(p.u_view_proj, 1, GL_FALSE, view_proj.data());
    gl.glEnable(GL_BLEND);
    // The destination factor ONE adds the colour to what is already there. Sums do not depend on
    // order, so these triangles need no sorting.
    gl.glBlendFunc(world_gl::SRC_ALPHA, world_gl::ONE);
    gl.glDisable(GL_CULL_FACE);
    // Depth writes are off so that overlapping triangles do not hide each other or the text and
    // outline drawn later.
    gl.glDepthMask(GL_FALSE);
    gl.glBindVertexArray(p.vertex_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, p.vertex_buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(r.triangle_vertices.size() * sizeof(float)),
                    r.triangle_vertices.data(), GL_STREAM_DRAW);
    gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(r.triangle_vertices.size() / kTriangleVertexFloats));
    gl.glBindVertexArray(0);
    gl.glDepthMask(GL_TRUE);
    gl.glEnable(GL_CULL_FACE);
    // The blend function goes back to ordinary alpha blending, so the additive mode does not leak
    // into a later step that merely enables blending.
    gl.glBlendFunc(world_gl::SRC_ALPHA, world_gl::ONE_MINUS_SRC_ALPHA);
    gl.glDisable(GL_BLEND);
}

void draw_outline(WorldRenderer& r, const Mat4& view_proj, const std::array<int64_t, 3>& camera_block) {
    const std::vector<float> vertices = world_outline_vertices(r, camera_block);
    // Leaves before any GL call when no block is outlined, so the state is untouched.
    if (vertices.empty()) return;
    const GlFunctions& gl = r.gl;
    // The line look depends on the viewport width in pixels, and the shader gets the screen size
    // as well, so both must be those of the current frame.
    const OutlineLook look = outline_look(r.outline_style, r.viewport[0]);
    const LineProgram& p = r.line_program;
    gl.glUseProgram(p.program);
    gl.glUniformMatrix4fv(p.u_view_proj, 1, GL_FALSE, view_proj.data());
    gl.glUniform2f(gl.glGetUniformLocation(p.program, "u_screen"), float(r.viewport[0]), float(r.viewport[1]));
    gl.glUniform1f(gl.glGetUniformLocation(p.program, "u_width"), look.width);
    gl.glUniform4f(gl.glGetUniformLocation(p.program, "u_color"), look.colour[0], look.colour[1], look.colour[2],
                   look.colour[3]);
    gl.glBindVertexArray(p.vertex_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, p.vertex_buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STREAM_DRAW);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(world_gl::SRC_ALPHA, world_gl::ONE_MINUS_SRC_ALPHA);
    gl.glDepthMask(GL_FALSE);
    gl.glDisable(GL_CULL_FACE);
    // The wide lines arrive as triangles, already expanded by outline_line_vertices, so no GL line
    // width is involved.
    gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size() / kLineVertexFloats));
    gl.glBindVertexArray(0);
    gl.glEnable(GL_CULL_FACE);
    gl.glDepthMask(GL_TRUE);
    gl.glDisable(GL_BLEND);
}

void draw_particles(WorldRenderer& r, const Mat4& view_proj) {
    if (!r.particles || r.particle_vertices.empty()) return;
    const GlFunctions& gl = r.gl;
    const ParticleResources& p = *r.particles;
    gl.glUseProgram(p.program);
    gl.glUniformMatrix4fv(p.u_view_proj, 1, GL_FALSE, view_proj.data());
    gl.glUniform4f(p.u_fog, r.fog[0], r.fog[1], r.fog[2], r.fog[3]);
    gl.glUniform3f(p.u_fog_color, r.fog_colour[0], r.fog_colour[1], r.fog_colour[2]);
    // The sprite array goes on unit 3 and the block textures on unit 0. Unit 0 is selected last
    // because later code binds its textures without choosing a unit first.
    gl.glActiveTexture(GL_TEXTURE0 + 3);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, p.texture);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, r.block_textures);
    gl.glBindVertexArray(p.vertex_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, p.vertex_buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(r.particle_vertices.size() * sizeof(float)), r.particle_vertices.data(),
                    GL_STREAM_DRAW);
    // Blending is switched on but the depth mask is left alone, unlike in the triangle, outline
    // and weather steps.
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(world_gl::SRC_ALPHA, world_gl::ONE_MINUS_SRC_ALPHA);
    gl.glDisable(GL_CULL_FACE);
    gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(r.particle_vertices.size() / kParticleVertexFloats));
    gl.glBindVertexArray(0);
    gl.glEnable(GL_CULL_FACE);
    gl.glDisable(GL_BLEND);
}

// Rain first, then snow, each with its own texture, from the one list.
void draw_weather(WorldRenderer& r, const Mat4& view_proj) {
    if (!r.weather || r.weather_vertices.empty()) return;
    const GlFunctions& gl = r.gl;
    const WeatherResources& w = *r.weather;
    const uint32_t total = uint32_t(r.weather_vertices.size() / kWeatherVertexFloats);
    // The rain count is kept apart from the vertex list, so it is capped at what the list holds.
    // With 30 vertices and a rain count of 12, rain draws 0 to 11 and snow 12 to 29; a count of 40
    // becomes 30 and snow draws nothing.
    const uint32_t rain = std::min(r.rain_vertex_count, total);
    fog_quad_program_use(gl, w.quads, view_proj, r.fog, r.fog_colour);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(world_gl::SRC_ALPHA, world_gl::ONE_MINUS_SRC_ALPHA);
    gl.glDisable(GL_CULL_FACE);
    // Rain and snow are tested against the scene but leave no depth, so one sheet does not cut
    // holes in another behind it.
    gl.glDepthMask(GL_FALSE);
    gl.glBindVertexArray(w.vertex_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, w.vertex_buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(r.weather_vertices.size() * sizeof(float)), r.weather_vertices.data(),
                    GL_STREAM_DRAW);
    gl.glActiveTexture(GL_TEXTURE0);
    if (rain > 0) {
        gl.glBindTexture(GL_TEXTURE_2D, w.rain_texture);
        gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(rain));
    }
    if (rain < total) {
        gl.glBindTexture(GL_TEXTURE_2D, w.snow_texture);
        // The snow starts where the rain ended in the same buffer, which is why one upload serves
        // both draws.
        gl.glDrawArrays(GL_TRIANGLES, GLint(rain), GLsizei(total - rain));
    }
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    gl.glBindVertexArray(0);
    gl.glDepthMask(GL_TRUE);
    gl.glEnable(GL_CULL_FACE);
    gl.glDisable(GL_BLEND);
}

}  // namespace

std::vector<float> world_outline_vertices(const WorldRenderer& r, const std::array<int64_t, 3>& camera_block) {
    if (!r.outline) return {};
    const auto& b = *r.outline;
    // The subtraction is done in double and only the small difference becomes a float. A float
    // cannot hold 30000001 exactly, but with the camera block at 29999998 the result is exactly 3.
    const OutlinePoint block{float(double(b[0]) - double(camera_block[0])), float(double(b[1]) - double(camera_block[1])),
                             float(double(b[2]) - double(camera_block[2]))};
    return outline_line_vertices(r.outline_boxes, block);
}

void world_render_lines(WorldRenderer& r, const Mat4& view_proj, const std::array<int64_t, 3>& camera_block) {
    const GlFunctions& gl = r.gl;
    if (r.crack) {
        // The crack vertices are made relative to the same camera block as the view matrix, so
        // both must come from the same frame.
        crack_geometry_append(r.crack_entries, camera_block, r.crack->vertices);
        crack_overlay_draw(gl, *r.crack, view_proj);
    }
    draw_particles(r, view_proj);
    if (r.hand_batch) textured_batch_flush(*r.hand_batch, gl, r.hand_batch->world_vertices, view_proj);
    if (!r.triangle_vertices.empty()) draw_triangles(r, view_proj);
    if (r.text3d && !r.text_runs.empty())
        text3d_draw(gl, *r.text3d, r.text_runs, {view_proj, r.fog, {r.fog_colour[0], r.fog_colour[1], r.fog_colour[2]}});
    draw_outline(r, view_proj, camera_block);
    // The same one of the four query sets that world_render_frame chose, because the frame counter
    // does not move until the frame is closed.
    const size_t set = r.frame_counter & 3;
    gl.glQueryCounter(r.timer_queries[set][7], GL_TIMESTAMP);
    // The flag tells read_timings that this query holds a stamp. Without it the slot would count
    // as skipped and take the previous stamp's time.
    r.timer_written[set][7] = true;
    draw_weather(r, view_proj);
    cloud_layer_draw(r, view_proj, camera_block);
    // Closes the span opened by stamp 7, so rain, snow and clouds are timed together.
    gl.glQueryCounter(r.timer_queries[set][8], GL_TIMESTAMP);
    r.timer_written[set][8] = true;
}

void world_renderer_install_cracks(WorldRenderer& r, std::span<const std::span<const uint8_t>> stages) {
    // A wrong count returns without a message and keeps whatever r.crack held; a failed build
    // below does the same.
    if (stages.size() != kCrackStages) return;
    auto built = crack_overlay_new(r.gl, stages);
    if (built) r.crack = std::move(built).value();
}

void world_renderer_install_particles(WorldRenderer& r, std::span<const PngImage> sprites) {
    auto built = particle_renderer_new(r.gl, sprites);
    // On failure r.particles is not touched, and draw_particles does nothing while it is empty.
    if (!built) {
        r.log("deeltjes: " + built.error().message);
        return;
    }
    r.particles = std::move(built).value();
}

void world_renderer_install_weather(WorldRenderer& r, const PngImage& rain, const PngImage& snow) {
    auto built = textured_fog_program_new(r.gl, rain, snow);
    if (!built) {
        r.log("weer: " + built.error().message);
        return;
    }
    // The new resources are moved in only after a successful build, so draw_weather does not see a
    // half-built set.
    r.weather = std::move(built).value();
}

void world_renderer_install_text(WorldRenderer& r, const BitmapGlyphMap& glyphs, std::span<const FontPage> pages) {
    auto built = text3d_renderer_build(r.gl, glyphs, pages);
    if (!built) {
        r.log("tekst in de wereld: " + built.error().message);
        return;
    }
    r.text3d = std::move(built).value();
}
