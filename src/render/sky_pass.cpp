/*
 * Draws the sky around the camera: a coloured disc overhead, the sunrise glow, sun, moon and
 * stars, and a black disc below when the camera is under the horizon height. sky_resources_new
 * must run first; it links the program, fills the texture array and uploads the stars. Each frame
 * sky_pass_draw builds the other shapes in turn in the shared vertices vector and streams them
 * through one buffer. Vertices are nine floats, and matrices are column-major with the rightmost
 * factor applied first.
 */
#include "render/sky_pass.h"

#include <algorithm>
#include <cmath>

#include "render/chunk_shaders.h"
#include "render/gl_program.h"
#include "render/java_lcg.h"
#include "render/world_gl.h"
#include "foundation/math.h"

namespace {

constexpr uint32_t kCelestialSide = 32;
// Layer 0 is the sun and layers 1 to 8 are the moon phases, as sky_pass_draw picks them.
constexpr uint32_t kCelestialLayers = 9;

Mat4 identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Fills the two by two block of the plane across the axis. For axis 0 that plane is y and z, so 90
// degrees takes +y to +z; about axis 1 it takes +z to +x.
Mat4 rotation(int axis, float degrees) {
    const float c = std::cos(degrees * kRadiansPerDegree), s = std::sin(degrees * kRadiansPerDegree);
    Mat4 m = identity();
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;  // the plane the rotation turns
    m[a * 4 + a] = c;
    m[a * 4 + b] = s;
    m[b * 4 + a] = -s;
    m[b * 4 + b] = c;
    return m;
}

Mat4 translation(float x, float y, float z) {
    Mat4 m = identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

Mat4 scaling(float x, float y, float z) {
    Mat4 m{};
    m[0] = x;
    m[5] = y;
    m[10] = z;
    m[15] = 1;
    return m;
}

Mat4 mul(const Mat4& a, const Mat4& b) {
    Mat4 out{};
    mat4_mul(out, a, b);
    return out;
}

void push_vertex(std::vector<float>& out, float x, float y, float z, float u, float v, float r, float g, float b,
                 float a) {
    out.insert(out.end(), {x, y, z, u, v, r, g, b, a});
}

// Eight separate triangles of 45 degrees, 24 vertices in all, around a centre at height h. A
// negative h mirrors x, which reverses the winding.
void sky_disc(std::vector<float>& out, float h) {
    out.clear();
    const float s = h < 0 ? -1.0f : 1.0f;
    for (int i = 0; i < 8; ++i) {
        const float a0 = float(-180 + 45 * i) * kRadiansPerDegree, a1 = float(-180 + 45 * (i + 1)) * kRadiansPerDegree;
        push_vertex(out, 0, h, 0, 0, 0, 1, 1, 1, 1);
        push_vertex(out, s * 512 * std::cos(a0), h, 512 * std::sin(a0), 0, 0, 1, 1, 1, 1);
        push_vertex(out, s * 512 * std::cos(a1), h, 512 * std::sin(a1), 0, 0, 1, 1, 1, 1);
    }
}

// Sixteen triangles from a bright centre to a transparent rim.
void sunrise_fan(std::vector<float>& out) {
    out.clear();
    const auto rim = [&out](int i) {
        const float a = 2.0f * 3.14159265f * float(i) / 16.0f;
        push_vertex(out, 120 * std::sin(a), 120 * std::cos(a), -40 * std::cos(a), 0, 0, 1, 1, 1, 0);
    };
    for (int i = 0; i < 16; ++i) {
        push_vertex(out, 0, 100, 0, 0, 0, 1, 1, 1, 1);
        rim(i);
        rim(i + 1);
    }
}

// A square from -1 to 1 in the plane y = 0, sized and placed by the caller's matrix. Flipping both
// coordinates turns the picture by 180 degrees: the corner with (0, 0) gets (1, 1).
void celestial_quad(std::vector<float>& out, bool flipped) {
    out.clear();
    const float corners[4][5] = {{-1, 0, -1, 0, 0}, {1, 0, -1, 1, 0}, {1, 0, 1, 1, 1}, {-1, 0, 1, 0, 1}};
    for (int i : {0, 1, 2, 0, 2, 3}) {
        const float* c = corners[i];
        const float u = flipped ? 1 - c[3] : c[3], v = flipped ? 1 - c[4] : c[4];
        push_vertex(out, c[0], c[1], c[2], u, v, 1, 1, 1, 1);
    }
}

// Returns with the new array and buffer still bound, which sky_resources_new relies on to upload
// the stars. The offsets follow from the vertex: 3 floats end at byte 12, 2 more at 20 and 4 more
// at the stride of 36.
std::pair<GLuint, GLuint> sky_vertex_array_new(const GlFunctions& gl) {
    GLuint vao = 0, vbo = 0;
    gl.glGenVertexArrays(1, &vao);
    gl.glGenBuffers(1, &vbo);
    gl.glBindVertexArray(vao);
    gl.glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const GLint sizes[3] = {3, 2, 4};
    const uintptr_t offsets[3] = {0, 12, 20};
    for (GLuint i = 0; i < 3; ++i) {
        gl.glEnableVertexAttribArray(i);
        gl.glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, 36, reinterpret_cast<const void*>(offsets[i]));
    }
    return {vao, vbo};
}

void draw(const GlFunctions& gl, const SkyResources& sky, const std::vector<float>& vertices) {
    // The array buffer binding is not part of the vertex array, so it is set for each upload; the
    // caller must have sky.vertex_array bound for the draw.
    gl.glBindBuffer(GL_ARRAY_BUFFER, sky.vertex_buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * 4), vertices.data(), GL_STREAM_DRAW);
    gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size() / 9));
}

void set_mode(const GlFunctions& gl, const SkyResources& sky, const Mat4& mvp, std::array<float, 4> colour, int mode,
              float layer) {
    gl.glUniformMatrix4fv(sky.u_mvp, 1, GL_FALSE, mvp.data());
    gl.glUniform4f(sky.u_color, colour[0], colour[1], colour[2], colour[3]);
    gl.glUniform1i(sky.u_mode, mode);
    gl.glUniform1f(sky.u_layer, layer);
}

}  // namespace

Mat4 world_view_rotation(float yaw_degrees, float pitch_degrees) {
    const float y = yaw_degrees * kRadiansPerDegree, p = pitch_degrees * kRadiansPerDegree;
    const float l = std::max(std::sqrt(std::sin(y) * std::sin(y) + std::cos(y) * std::cos(y)), 1e-9f);
    // The rows are the camera's right, up and backward axes. At yaw 0 and pitch 0 they are (-1, 0,
    // 0), (0, 1, 0) and (0, 0, -1), so world +z becomes view -z, straight ahead; pitch 90 looks
    // down.
    const float rows[3][3] = {{-std::cos(y) / l, 0.0f, -std::sin(y) / l},
                              {-std::sin(y) * std::sin(p) / l, std::cos(p) / l, std::cos(y) * std::sin(p) / l},
                              {std::sin(y) * std::cos(p), std::sin(p), -std::cos(y) * std::cos(p)}};
    Mat4 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[c * 4 + r] = rows[r][c];
    m[15] = 1;
    return m;
}

Mat4 sky_projection(float fov_degrees, float aspect) {
    const float f = 1.0f / std::tan(fov_degrees * kRadiansPerDegree / 2.0f);
    Mat4 m{};
    m[0] = f / aspect;
    m[5] = f;
    // These match a near plane of 0.05 and a far plane of 1024: 1024.05 / 1023.95 = 1.0000977 and
    // 2 * 1024 * 0.05 / 1023.95 = 0.100005. The discs' radius of 512 lies well inside.
    m[10] = -1.0000977f;
    m[11] = -1.0f;
    m[14] = -0.10000488f;
    return m;
}

std::vector<float> sky_star_field_mesh() {
    std::vector<float> out;
    // The fixed seed repeats the same stars. An attempt draws four floats, and a double only once
    // accepted, so changing the number or order of draws moves all the stars after it.
    JavaLcg random(10842);
    for (int attempt = 0; attempt < 1500; ++attempt) {
        const float x = random.next_float() * 2 - 1;
        const float y = random.next_float() * 2 - 1;
        const float z = random.next_float() * 2 - 1;
        const float s = 0.15f + random.next_float() * 0.1f;
        const float r2 = z * z + (y * y + x * x);
        // Keeping only points inside the unit sphere, and not too near its centre, spreads the
        // directions evenly instead of crowding them towards the cube's corners.
        if (!(r2 > 0.010000001f && r2 < 1.0f)) continue;
        const float r = std::max(std::sqrt(r2), 1e-9f);
        const float p[3] = {x / r * 100, y / r * 100, z / r * 100};
        const float pl = std::max(std::sqrt(p[2] * p[2] + (p[1] * p[1] + p[0] * p[0])), 1e-9f);
        const float d[3] = {-p[0] / pl, -p[1] / pl, -p[2] / pl};
        // l is level and at right angles to d; with u it spans the plane facing the origin. For a
        // star straight above or below, l is zero and the floor on ll avoids a division by zero.
        float l[3] = {d[2], 0, -d[0]};
        const float ll = std::max(std::sqrt(l[0] * l[0] + l[2] * l[2]), 1e-9f);
        l[0] /= ll;
        l[2] /= ll;
        const float u[3] = {d[1] * l[2] - d[2] * l[1], d[2] * l[0] - d[0] * l[2], d[0] * l[1] - d[1] * l[0]};
        const auto n = static_cast<float>(random.next_double() * 3.141592653589793 * 2);
        const float c = std::cos(n), si = std::sin(n);
        const float offsets[4][2] = {{s, -s}, {s, s}, {-s, s}, {-s, -s}};
        for (const auto& o : offsets) {
            const float a = o[0] * c + o[1] * si, b = o[1] * c - o[0] * si;
            push_vertex(out, (b * u[0] + a * l[0]) + p[0], (b * u[1] + a * l[1]) + p[1], (b * u[2] + a * l[2]) + p[2],
                        0, 0, 1, 1, 1, 1);
        }
    }
    return out;
}

Result<SkyResources> sky_resources_new(const GlFunctions& gl, std::span<const SkyImage> celestial) {
    SkyResources sky;
    const ShaderPair sources = sky_program_sources();
    sky.program = TRY(gl_link_program(gl, sources.vertex, sources.fragment));
    std::tie(sky.vertex_array, sky.vertex_buffer) = sky_vertex_array_new(gl);

    // Zeroed texels leave a layer transparent when its image is absent, empty or too short.
    std::vector<uint8_t> texels(size_t{kCelestialLayers} * kCelestialSide * kCelestialSide * 4, 0);
    for (size_t layer = 0; layer < kCelestialLayers && layer < celestial.size(); ++layer) {
        const SkyImage& image = celestial[layer];
        if (image.width == 0 || image.height == 0 || image.pixels.size() < size_t{image.width} * image.height * 4)
            continue;
        for (uint32_t row = 0; row < kCelestialSide; ++row) {
            for (uint32_t col = 0; col < kCelestialSide; ++col) {
                // Nearest-texel scaling, where the shift divides by 32: row 3 reads source row 6
                // of a 64 high image and row 1 of a 16 high one.
                const size_t source = (size_t{(row * image.height) >> 5} * image.width + ((col * image.width) >> 5)) * 4;
                const size_t target = ((layer * kCelestialSide + row) * kCelestialSide + col) * 4;
                std::copy_n(image.pixels.begin() + ptrdiff_t(source), 4, texels.begin() + ptrdiff_t(target));
            }
        }
    }
    gl.glGenTextures(1, &sky.texture);
    gl.glActiveTexture(GL_TEXTURE0 + 2);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, sky.texture);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GLint(GL_RGBA8), kCelestialSide, kCelestialSide, kCelestialLayers, 0,
                    GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GLint(GL_NEAREST));
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GLint(GL_NEAREST));
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GLint(world_gl::CLAMP_TO_EDGE));
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GLint(world_gl::CLAMP_TO_EDGE));
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glUseProgram(sky.program);
    gl.glUniform1i(gl.glGetUniformLocation(sky.program, "u_texture"), 2);

    const std::vector<float> quads = sky_star_field_mesh();
    std::vector<float> triangles;
    triangles.reserve(quads.size() / 4 * 6);
    // Four corners of 9 floats become six vertices by repeating corners 0 and 2, so 36 floats grow
    // to 54.
    for (size_t q = 0; q + 36 <= quads.size(); q += 36)
        for (int i : {0, 1, 2, 0, 2, 3}) triangles.insert(triangles.end(), quads.begin() + ptrdiff_t(q + i * 9),
                                                          quads.begin() + ptrdiff_t(q + i * 9 + 9));
    std::tie(sky.star_vertex_array, sky.star_vertex_buffer) = sky_vertex_array_new(gl);
    gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(triangles.size() * 4), triangles.data(), GL_STATIC_DRAW);
    sky.star_vertex_count = static_cast<uint32_t>(triangles.size() / 9);
    std::tie(sky.cloud_vertex_array, sky.cloud_vertex_buffer) = sky_vertex_array_new(gl);
    gl.glBindVertexArray(0);

    sky.u_mvp = gl.glGetUniformLocation(sky.program, "u_mvp");
    sky.u_color = gl.glGetUniformLocation(sky.program, "u_color");
    sky.u_mode = gl.glGetUniformLocation(sky.program, "u_mode");
    sky.u_fog_color = gl.glGetUniformLocation(sky.program, "u_fog_color");
    sky.u_fog_end = gl.glGetUniformLocation(sky.program, "u_fog_end");
    sky.u_layer = gl.glGetUniformLocation(sky.program, "u_layer");
    return sky;
}

void sky_pass_draw(const GlFunctions& gl, SkyResources& sky, const SkyFrame& frame) {
    const EnvironmentAttributes& env = *frame.environment;
    // No camera position enters here, so the sky stays around the viewer however far they travel.
    const Mat4 view_proj =
        mul(mul(sky_projection(frame.fov_degrees, frame.aspect), frame.bob_matrix),
            world_view_rotation(frame.yaw_degrees, frame.pitch_degrees));
    // With depth test and depth writes off, the order of the draws alone decides what covers what,
    // and the depth buffer is left as it was.
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDepthMask(GL_FALSE);
    gl.glDisable(GL_CULL_FACE);
    gl.glUseProgram(sky.program);
    gl.glBindVertexArray(sky.vertex_array);
    gl.glActiveTexture(GL_TEXTURE0 + 2);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, sky.texture);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glUniform3f(sky.u_fog_color, frame.fog_colour[0], frame.fog_colour[1], frame.fog_colour[2]);
    // Held within 1 to 512, so a render distance of 800 still ends the fog at the disc's edge.
    gl.glUniform1f(sky.u_fog_end, std::max(std::min(frame.render_distance, 512.0f), 1.0f));

    sky_disc(sky.vertices, 16);
    set_mode(gl, sky, view_proj, {env.sky_color[0], env.sky_color[1], env.sky_color[2], 1}, 0, 0);
    draw(gl, sky, sky.vertices);

    gl.glEnable(GL_BLEND);
    const float strength = env.sunrise_sunset_color[3];
    if (strength > 0.001f) {
        gl.glBlendFuncSeparate(world_gl::SRC_ALPHA, world_gl::ONE_MINUS_SRC_ALPHA, world_gl::ONE,
                               world_gl::ONE_MINUS_SRC_ALPHA);
        sunrise_fan(sky.vertices);
        // Puts the glow on the sun's side: a sun angle of 200 has a negative sine and gives 270,
        // an angle of 30 gives 90.
        const float turn = std::sin(env.sun_angle * kRadiansPerDegree) < 0 ? 270.0f : 90.0f;
        const Mat4 mvp = mul(mul(mul(view_proj, rotation(0, 90)), rotation(2, turn)), scaling(1, 1, strength));
        set_mode(gl, sky, mvp, {env.sunrise_sunset_color[0], env.sunrise_sunset_color[1], env.sunrise_sunset_color[2], 1},
                 2, 0);
        draw(gl, sky, sky.vertices);
    }

    // Sun, moon and stars are added to the colours behind them instead of covering them; the
    // framebuffer's alpha is replaced by the drawn one.
    gl.glBlendFuncSeparate(world_gl::SRC_ALPHA, world_gl::ONE, world_gl::ONE, world_gl::ZERO);
    const Mat4 turned = mul(view_proj, rotation(1, -90));
    celestial_quad(sky.vertices, false);
    // Read from the right: the square grows to 60 by 60, moves 100 up, swings about x by the sun's
    // angle and is then turned a quarter about y.
    set_mode(gl, sky, mul(mul(mul(turned, rotation(0, env.sun_angle)), translation(0, 100, 0)), scaling(30, 1, 30)),
             {1, 1, 1, 1}, 1, 0);
    draw(gl, sky, sky.vertices);
    celestial_quad(sky.vertices, true);
    // Phases 0 to 6 use layers 1 to 7; anything larger uses layer 8, the last one.
    const float moon_layer = env.moon_phase <= 6 ? float(env.moon_phase + 1) : 8.0f;
    set_mode(gl, sky, mul(mul(mul(turned, rotation(0, env.moon_angle)), translation(0, 100, 0)), scaling(20, 1, 20)),
             {1, 1, 1, 1}, 1, moon_layer);
    draw(gl, sky, sky.vertices);
    const float b = env.star_brightness;
    if (b > 0 && sky.star_vertex_count > 0) {
        set_mode(gl, sky, mul(turned, rotation(0, env.star_angle)), {b, b, b, b}, 2, 0);
        gl.glBindVertexArray(sky.star_vertex_array);
        gl.glDrawArrays(GL_TRIANGLES, 0, GLsizei(sky.star_vertex_count));
        // The horizon disc goes through draw, which needs the streamed vertex array bound again.
        gl.glBindVertexArray(sky.vertex_array);
    }
    gl.glDisable(GL_BLEND);

    // The disc ends up 4 below the camera, -16 + 12, and blending is already off, so it covers
    // what was drawn there.
    if (frame.horizon_height > frame.camera_y) {
        sky_disc(sky.vertices, -16);
        set_mode(gl, sky, mul(view_proj, translation(0, 12, 0)), {0, 0, 0, 1}, 2, 0);
        draw(gl, sky, sky.vertices);
    }
    // These are fixed values, not the state found on entry; blending is left off.
    gl.glDepthMask(GL_TRUE);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glEnable(GL_CULL_FACE);
    gl.glBindVertexArray(0);
}
