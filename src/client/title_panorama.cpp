/*
 * Packs six images into a layered texture and draws them as a cube seen from inside, with one call
 * of 36 vertices. title_panorama_new does the work that is needed once: it checks the images,
 * links the shaders, uploads the pixels and looks up the uniforms. title_panorama_draw then only
 * sets state and uniforms. An image's place in the list is both its texture layer and its face
 * number in the vertex shader, so the order of the list decides which side it covers.
 */
#include "client/title_panorama.h"

#include <algorithm>

#include "render/gl_program.h"
#include "render/world_gl.h"

namespace {

// gl_VertexID divided by 6 is the face and the remainder the corner, so vertex 20 is corner 2 of
// face 3. Each face starts as a square at z = 1 and is turned into place, then by yaw and pitch.
// The last half turn about x brings face 0 before a viewer who looks along -z, and also flips y,
// so the first uploaded pixel row ends on top.
constexpr const char* kPanoramaVertex = R"(#version 330 core
uniform float u_yaw;
uniform float u_pitch;
uniform float u_aspect;
out vec3 v_coord;

vec3 turn_about_y(vec3 p, float a) {
    return vec3(p.x * cos(a) + p.z * sin(a), p.y, -p.x * sin(a) + p.z * cos(a));
}
vec3 turn_about_x(vec3 p, float a) {
    return vec3(p.x, p.y * cos(a) - p.z * sin(a), p.y * sin(a) + p.z * cos(a));
}

void main() {
    const vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0),
                                    vec2(-1.0, -1.0), vec2(1.0, 1.0), vec2(1.0, -1.0));
    const float quarter = 1.5707963;
    int face = gl_VertexID / 6;
    vec2 corner = corners[gl_VertexID % 6];
    vec3 p = vec3(corner, 1.0);
    if (face == 1) p = turn_about_y(p, quarter);
    else if (face == 2) p = turn_about_y(p, 2.0 * quarter);
    else if (face == 3) p = turn_about_y(p, -quarter);
    else if (face == 4) p = turn_about_x(p, quarter);
    else if (face == 5) p = turn_about_x(p, -quarter);
    p = turn_about_y(p, u_yaw);
    p = turn_about_x(p, u_pitch);
    p = turn_about_x(p, 2.0 * quarter);
    float f = 1.0 / tan(radians(85.0) / 2.0);
    gl_Position = vec4(p.x * f / u_aspect, p.y * f, -p.z - 0.1, -p.z);
    v_coord = vec3((corner + 1.0) * 0.5, float(face));
}
)";

constexpr const char* kPanoramaFragment = R"(#version 330 core
uniform sampler2DArray u_faces;
in vec3 v_coord;
out vec4 colour;

void main() {
    colour = vec4(texture(u_faces, v_coord).rgb, 1.0);
}
)";

constexpr size_t kPanoramaFaceCount = 6;

bool panorama_faces_fit(const std::vector<PngImage>& faces) {
    if (faces.size() != kPanoramaFaceCount || faces[0].width < 2) return false;
    // glTexImage3D reads as many bytes as the sizes promise, so a face with a short buffer must
    // not get through. The first factor is 64 bits wide, so that the product does not wrap at 32.
    const uint64_t face_bytes = uint64_t{faces[0].width} * faces[0].height * 4;
    return std::all_of(faces.begin(), faces.end(), [&](const PngImage& face) {
        return face.width == faces[0].width && face.height == faces[0].height && face.rgba.size() == face_bytes;
    });
}

}  // namespace

std::optional<TitlePanorama> title_panorama_new(const GlFunctions& gl, std::vector<PngImage> faces) {
    if (!panorama_faces_fit(faces)) return std::nullopt;
    const uint32_t width = faces[0].width, height = faces[0].height;
    std::vector<uint8_t> pixels;
    pixels.reserve(faces[0].rgba.size() * kPanoramaFaceCount);
    for (PngImage& face : faces) {
        pixels.insert(pixels.end(), face.rgba.begin(), face.rgba.end());
        face.rgba = {};
    }
    auto program = gl_link_program(gl, kPanoramaVertex, kPanoramaFragment);
    // Nothing has been created in GL before this point except by the link itself, so there is no
    // texture to delete here.
    if (!program) return std::nullopt;

    TitlePanorama panorama;
    panorama.program = *program;
    gl.glGenTextures(1, &panorama.faces);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, panorama.faces);
    gl.glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GLint(GL_RGBA8), static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                    static_cast<GLsizei>(kPanoramaFaceCount), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Only level 0 is uploaded, while the default minifying filter expects mipmaps; without this
    // line the texture would be incomplete.
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GLint(GL_LINEAR));
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GLint(GL_LINEAR));
    // Clamping keeps linear filtering from mixing in the opposite edge, which would show as seams
    // between the faces.
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GLint(world_gl::CLAMP_TO_EDGE));
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GLint(world_gl::CLAMP_TO_EDGE));
    gl.glGenVertexArrays(1, &panorama.vertex_array);
    // glUniform1i acts on the program in use, so this comes first. Unit 0 matches the GL_TEXTURE0
    // of the draw.
    gl.glUseProgram(panorama.program);
    gl.glUniform1i(gl.glGetUniformLocation(panorama.program, "u_faces"), 0);
    panorama.u_yaw = gl.glGetUniformLocation(panorama.program, "u_yaw");
    panorama.u_pitch = gl.glGetUniformLocation(panorama.program, "u_pitch");
    panorama.u_aspect = gl.glGetUniformLocation(panorama.program, "u_aspect");
    return panorama;
}

void title_panorama_draw(const TitlePanorama& panorama, const GlFunctions& gl, uint32_t width, uint32_t height,
                         float yaw_degrees) {
    gl.glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    // With the test off, nothing already in the depth buffer hides the cube and no depth is
    // written either.
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glUseProgram(panorama.program);
    // Degrees to radians with the sign turned: 90 becomes about -1.571.
    gl.glUniform1f(panorama.u_yaw, -yaw_degrees * 0.017453292f);
    gl.glUniform1f(panorama.u_pitch, 0.17453292f);
    // A minimised window has no height; the picture keeps a sane shape instead of
    // dividing by zero.
    gl.glUniform1f(panorama.u_aspect,
                   static_cast<float>(std::max(width, 1u)) / static_cast<float>(std::max(height, 1u)));
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, panorama.faces);
    gl.glBindVertexArray(panorama.vertex_array);
    gl.glDrawArrays(GL_TRIANGLES, 0, 36);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glEnable(GL_CULL_FACE);
}
