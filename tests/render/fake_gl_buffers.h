// A GL function table whose buffer calls keep the buffers' bytes in memory, so arena
// growth, copies and refused allocations can be checked without a driver.
#pragma once

#include <cstring>
#include <map>
#include <vector>

#include "render/gl_functions.h"
#include "render/world_gl.h"

// The state behind the calls in the table that fake_gl_functions returns. Tests read and change
// the fields directly, for instance lowering refuse_above between two allocations to make only the
// second one fail.
struct FakeGlBuffers {
    std::map<GLuint, std::vector<uint8_t>> buffers;
    std::map<GLenum, GLuint> bound;
    // Counts up and is not reused after a delete, so a stale name cannot come to mean a newer
    // buffer. Starting at 1 keeps 0 free as GL's "no buffer".
    GLuint next_name = 1;
    GLenum pending_error = GL_NO_ERROR;
    uint64_t refuse_above = UINT64_MAX;  // glBufferData larger than this fails with GL_OUT_OF_MEMORY
    GLint storage_block_limit = 128 << 20;
    int allocations = 0;
};

// The table's lambdas capture nothing and find their state through this one pointer. So one fake
// is active at a time: the latest fake_gl_functions call decides which, and its state must outlive
// the use of the table.
inline FakeGlBuffers*& fake_gl_state() {
    static FakeGlBuffers* state = nullptr;
    return state;
}

inline GlFunctions fake_gl_functions(FakeGlBuffers& state) {
    fake_gl_state() = &state;
    GlFunctions gl;
    gl.glGenBuffers = [](GLsizei n, GLuint* names) {
        for (GLsizei i = 0; i < n; ++i) {
            names[i] = fake_gl_state()->next_name++;
            // Indexing creates an empty entry, so a generated name counts in buffers.size() even
            // before it gets storage.
            fake_gl_state()->buffers[names[i]];
        }
    };
    gl.glDeleteBuffers = [](GLsizei n, const GLuint* names) {
        for (GLsizei i = 0; i < n; ++i) fake_gl_state()->buffers.erase(names[i]);
    };
    gl.glBindBuffer = [](GLenum target, GLuint name) { fake_gl_state()->bound[target] = name; };
    gl.glBufferData = [](GLenum target, GLsizeiptr size, const void* data, GLenum) {
        FakeGlBuffers& s = *fake_gl_state();
        ++s.allocations;
        // Checked before the bytes are touched, so a refused call leaves the buffer as it was,
        // though it still counts in allocations. A size equal to refuse_above passes.
        if (uint64_t(size) > s.refuse_above) {
            s.pending_error = world_gl::OUT_OF_MEMORY;
            return;
        }
        auto& bytes = s.buffers[s.bound[target]];
        bytes.assign(size_t(size), 0);
        if (data) std::memcpy(bytes.data(), data, size_t(size));
    };
    gl.glBufferSubData = [](GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
        auto& bytes = fake_gl_state()->buffers[fake_gl_state()->bound[target]];
        if (size_t(offset + size) > bytes.size()) {
            fake_gl_state()->pending_error = 0x0501;  // GL_INVALID_VALUE
            return;
        }
        // GL takes a null pointer with size 0, memcpy does not.
        if (size > 0) std::memcpy(bytes.data() + offset, data, size_t(size));
    };
    gl.glCopyBufferSubData = [](GLenum read, GLenum write, GLintptr from, GLintptr to, GLsizeiptr size) {
        FakeGlBuffers& s = *fake_gl_state();
        auto& source = s.buffers[s.bound[read]];
        auto& target = s.buffers[s.bound[write]];
        if (size > 0) std::memcpy(target.data() + to, source.data() + from, size_t(size));
    };
    gl.glGetError = []() -> GLenum {
        // There is one error slot and reading it clears it. Code that wants to blame its own call
        // must therefore read away any older error first.
        GLenum e = fake_gl_state()->pending_error;
        fake_gl_state()->pending_error = GL_NO_ERROR;
        return e;
    };
    gl.glGetIntegerv = [](GLenum name, GLint* value) {
        if (name == world_gl::MAX_SHADER_STORAGE_BLOCK_SIZE) *value = fake_gl_state()->storage_block_limit;
    };
    return gl;
}
