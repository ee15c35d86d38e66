// Entity-model triangles drawn in one batch with the world renderer's model program.
#pragma once

#include <cstdint>

#include "render/gl_functions.h"

// The bytes of one entity-model vertex, as the world renderer lays them out.
inline constexpr size_t kEntityVertexBytes = 28;

// What the draw needs of the world renderer's model program. The vertex buffer only
// grows, in powers of two, so steady frames never reallocate it.
struct ModelProgram {
    float hurt[4] = {0, 0, 0, 0};  // the hurt tint, RGBA
    uint64_t capacity = 0;         // vertices the buffer holds
    GLuint program = 0;
    GLuint vertex_array = 0;
    GLuint vertex_buffer = 0;
    GLuint texture_array = 0;
    GLint u_view_proj = -1;
    GLint u_eye = -1;
    GLint u_fog = -1;
    GLint u_sky = -1;
};

struct ModelBatchView {
    const float* view_proj = nullptr;  // 16 floats, column-major
    float eye[3] = {0, 0, 0};
    float fog_start = 0;
    float fog_end = 0;
    float sky[3] = {0, 0, 0};
};

// Draws `count` vertices (kEntityVertexBytes each) as triangles with face culling off,
// turning culling on again after. Nothing happens for 0 vertices.
void model_batch_draw(ModelProgram& model, const GlFunctions& gl, const void* vertices, uint64_t count,
                      const ModelBatchView& view);

// The capacity that holds `count` vertices: the next power of two at or above it.
uint64_t model_batch_capacity_for(uint64_t count);
