// The GPU side of the textured item triangles: the first-person hand's list, the list
// of the items in the world (drawn by the lines pass), the sprite masks of the flat
// items, and the program, vertex buffer and 16 x 16 texture array they draw with.
#pragma once

#include <vector>

#include "render/gl_functions.h"
#include "render/hand_geometry.h"

struct HandResources {
    std::vector<float> vertices;        // the hand's triangles this frame, view space
    std::vector<float> world_vertices;  // items in the world, relative to the camera block
    std::vector<SpriteMask> sprite_masks;  // one per texture layer
    GLuint program = 0;
    GLint u_proj = -1;
    GLuint vao = 0, vbo = 0;
    GLuint texture = 0;
};
