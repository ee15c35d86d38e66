// The turning panorama behind the title menu: six face images drawn as the inside of
// a cube around the viewer. The cube's corners come from the vertex shader, so the
// vertex array holds no buffers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/png.h"
#include "render/gl_functions.h"

struct TitlePanorama {
    GLuint program = 0;
    GLuint faces = 0;  // a texture array of six layers
    GLuint vertex_array = 0;
    GLint u_yaw = -1, u_pitch = -1, u_aspect = -1;
};

// Faces 0 to 3 lie around the viewer, 4 above and 5 below. Anything but six images of
// one size, at least 2 pixels wide, gives none, as does a shader the driver refuses;
// either way the title screen simply shows without it, so nothing is reported.
std::optional<TitlePanorama> title_panorama_new(const GlFunctions& gl, std::vector<PngImage> faces);

// Draws over the whole window, turned by `yaw_degrees` and tipped 10 degrees, and
// leaves depth testing and face culling on again for the drawing after it.
void title_panorama_draw(const TitlePanorama& panorama, const GlFunctions& gl, uint32_t width, uint32_t height,
                         float yaw_degrees);
