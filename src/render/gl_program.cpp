/*
 * Turns GLSL source into GL objects and lays out float vertex buffers. Linking compiles both
 * stages first, and a failure at either step is reported with the driver's log, read into a fixed
 * buffer and cut to size by one shared helper. The functions keep no state of their own; on
 * success the caller owns the objects they made in the current context.
 */
#include "render/gl_program.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"

std::string gl_log_text(const char* buffer, GLsizei written) {
    // The count is raised to 0 before the cast: -1 turned into a size_t would be huge and come out
    // as the full 4095 bytes.
    const size_t length = std::min<size_t>(static_cast<size_t>(std::max<GLsizei>(written, 0)), kGlLogLimit);
    return utf8_lossy(std::string_view(buffer, length));
}

Result<GLuint> gl_compile_shader(const GlFunctions& gl, GLenum kind, std::string_view source) {
    const GLuint shader = gl.glCreateShader(kind);
    const GLchar* text = source.data();
    // The length goes along because a string_view need not end in a NUL.
    const GLint length = static_cast<GLint>(source.size());
    gl.glShaderSource(shader, 1, &text, &length);
    gl.glCompileShader(shader);
    GLint status = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != 0) return shader;
    // One byte more than is kept: the driver ends what it writes with a NUL.
    std::array<char, kGlLogLimit + 1> log{};
    GLsizei written = 0;
    gl.glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), &written, log.data());
    // The log must be read before this, since it goes away with the shader.
    gl.glDeleteShader(shader);
    return other_error("shader compileert niet: " + gl_log_text(log.data(), written));
}

Result<GLuint> gl_link_program(const GlFunctions& gl, std::string_view vertex_source, std::string_view fragment_source) {
    const GLuint vertex = TRY(gl_compile_shader(gl, GL_VERTEX_SHADER, vertex_source));
    auto fragment = gl_compile_shader(gl, GL_FRAGMENT_SHADER, fragment_source);
    // TRY would return here without deleting the vertex shader that has already compiled.
    if (!fragment) {
        gl.glDeleteShader(vertex);
        return std::move(fragment).error();
    }
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, vertex);
    gl.glAttachShader(program, *fragment);
    gl.glLinkProgram(program);
    GLint status = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    // Attached shaders live on with the program; deleting them here only drops the names.
    gl.glDeleteShader(vertex);
    gl.glDeleteShader(*fragment);
    if (status != 0) return program;
    std::array<char, kGlLogLimit + 1> log{};
    GLsizei written = 0;
    gl.glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), &written, log.data());
    return other_error("shader linkt niet: " + gl_log_text(log.data(), written));
}

void gl_float_vertex_array(const GlFunctions& gl, GLuint& vertex_array, GLuint& vertex_buffer,
                           std::initializer_list<GLint> sizes) {
    // The stride must be complete before the first attribute is set: sizes {3, 2} give 20 bytes,
    // with offsets 0 and 12.
    GLsizei stride = 0;
    for (const GLint size : sizes) stride += size * GLsizei(sizeof(float));
    gl.glGenVertexArrays(1, &vertex_array);
    gl.glGenBuffers(1, &vertex_buffer);
    gl.glBindVertexArray(vertex_array);
    // glVertexAttribPointer records the buffer bound at the time of the call, so this binding must
    // precede the loop.
    gl.glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    GLuint location = 0;
    size_t offset = 0;
    for (const GLint size : sizes) {
        gl.glEnableVertexAttribArray(location);
        gl.glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
        ++location;
        offset += size_t(size) * sizeof(float);
    }
    gl.glBindVertexArray(0);
}
