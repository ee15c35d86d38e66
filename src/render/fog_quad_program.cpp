/*
 * Builds and binds the shader pair that draws textured, tinted quads and blends them towards a fog
 * colour. Creation links the program once and keeps its uniform locations; each use then makes it
 * current and uploads matrix and fog. The caller binds the texture and issues the draw.
 */
#include "render/fog_quad_program.h"

#include "render/gl_program.h"

namespace {

// The untransformed position is passed on and the fragment stage takes its length as the fog
// distance, so vertices must be given relative to the point the fog is centred on.
constexpr const char* kFogQuadVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_view_proj;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_position;
void main() {
    gl_Position = u_view_proj * vec4(a_position, 1.0);
    v_uv = a_uv;
    v_color = a_color;
    v_position = a_position;
}
)";

// The fog is the larger of the spherical and the cylindrical fade, as in the world pass.
constexpr const char* kFogQuadFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
in vec3 v_position;
uniform sampler2D u_texture;
uniform vec4 u_fog;
uniform vec3 u_fog_color;
out vec4 frag_colour;
void main() {
    vec4 colour = texture(u_texture, v_uv) * v_color;
    if (colour.a < 0.1) discard;
    float d = length(v_position);
    float dh = length(v_position.xz);
    float fog = max(clamp((d - u_fog.x) / (u_fog.y - u_fog.x), 0.0, 1.0),
                    clamp((dh - u_fog.z) / (u_fog.w - u_fog.z), 0.0, 1.0));
    frag_colour = vec4(mix(colour.rgb, u_fog_color, fog), colour.a);
}
)";

}  // namespace

Result<FogQuadProgram> fog_quad_program_new(const GlFunctions& gl) {
    FogQuadProgram out;
    out.program = TRY(gl_link_program(gl, kFogQuadVertex, kFogQuadFragment));
    // glUniform1i acts on the current program, so this must come before it. The program stays
    // current on return.
    gl.glUseProgram(out.program);
    // Uniform values stay with the program, so the sampler unit is set only here.
    gl.glUniform1i(gl.glGetUniformLocation(out.program, "u_texture"), 0);
    out.u_view_proj = gl.glGetUniformLocation(out.program, "u_view_proj");
    out.u_fog = gl.glGetUniformLocation(out.program, "u_fog");
    out.u_fog_color = gl.glGetUniformLocation(out.program, "u_fog_color");
    return out;
}

void fog_quad_program_use(const GlFunctions& gl, const FogQuadProgram& quads, const std::array<float, 16>& view_proj,
                          const std::array<float, 4>& fog, const std::array<float, 3>& fog_colour) {
    gl.glUseProgram(quads.program);
    gl.glUniformMatrix4fv(quads.u_view_proj, 1, GL_FALSE, view_proj.data());
    // Start and end of the spherical fade, then of the cylindrical one. With 10 and 20, a distance
    // of 15 gives 0.5. Each end must differ from its start, because the shader divides by the
    // difference.
    gl.glUniform4f(quads.u_fog, fog[0], fog[1], fog[2], fog[3]);
    gl.glUniform3f(quads.u_fog_color, fog_colour[0], fog_colour[1], fog_colour[2]);
}
