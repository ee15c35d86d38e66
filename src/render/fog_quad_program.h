// The program of textured, coloured quads in world space faded into the fog, which the
// world text and the weather both draw with. Vertices: position 3, uv 2 and colour 4
// floats; the texture on unit 0; texels under alpha 0.1 are left out.
#pragma once

#include <array>

#include "base/error.h"
#include "render/gl_functions.h"

struct FogQuadProgram {
    GLuint program = 0;
    GLint u_view_proj = -1, u_fog = -1, u_fog_color = -1;
};

// Fails with the program's compile or link error text.
Result<FogQuadProgram> fog_quad_program_new(const GlFunctions& gl);

// Makes the program current with the frame's matrix and fog.
void fog_quad_program_use(const GlFunctions& gl, const FogQuadProgram& quads, const std::array<float, 16>& view_proj,
                          const std::array<float, 4>& fog, const std::array<float, 3>& fog_colour);
