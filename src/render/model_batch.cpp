/*
 * Streams the vertices into the model program's buffer and draws them with a single call. Program,
 * uniforms, buffer and texture are bound here each time, while depth testing and blending stay as
 * the caller left them.
 */
#include "render/model_batch.h"

#include <bit>

// 1000 gives 1024, an exact power of two stays as it is, and 0 gives 1.
uint64_t model_batch_capacity_for(uint64_t count) { return std::bit_ceil(count); }

void model_batch_draw(ModelProgram& model, const GlFunctions& gl, const void* vertices, uint64_t count,
                      const ModelBatchView& view) {
    if (count == 0) return;
    gl.glUseProgram(model.program);
    gl.glUniformMatrix4fv(model.u_view_proj, 1, GL_FALSE, view.view_proj);
    gl.glUniform3f(model.u_eye, view.eye[0], view.eye[1], view.eye[2]);
    gl.glUniform3f(model.u_fog, view.fog_start, view.fog_end, 0.0f);
    gl.glUniform3f(model.u_sky, view.sky[0], view.sky[1], view.sky[2]);
    gl.glUniform4f(gl.glGetUniformLocation(model.program, "u_hurt"), model.hurt[0], model.hurt[1], model.hurt[2],
                   model.hurt[3]);
    gl.glBindVertexArray(model.vertex_array);
    gl.glBindBuffer(GL_ARRAY_BUFFER, model.vertex_buffer);
    // The capacity counts vertices, not bytes: 1000 vertices reserve 1024 * 28 = 28672 bytes. The
    // null pointer reserves storage without filling it, so the upload below is needed in either
    // case.
    if (count > model.capacity) {
        model.capacity = model_batch_capacity_for(count);
        gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(model.capacity * kEntityVertexBytes), nullptr,
                        GL_STREAM_DRAW);
    }
    gl.glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * kEntityVertexBytes), vertices);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, model.texture_array);
    gl.glDisable(GL_CULL_FACE);
    gl.glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
    gl.glEnable(GL_CULL_FACE);
}
