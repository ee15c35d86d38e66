// Shader programs from GLSL source, with the driver's log in the error text so that a
// broken shader names its own fault.
#pragma once

#include <initializer_list>
#include <string_view>

#include "base/error.h"
#include "render/gl_functions.h"

// The longest driver log kept in an error text; a longer log is cut there.
inline constexpr size_t kGlLogLimit = 4095;

// One compiled shader of the given kind (GL_VERTEX_SHADER, GL_FRAGMENT_SHADER), or
// "shader compileert niet: " with the driver's log.
Result<GLuint> gl_compile_shader(const GlFunctions& gl, GLenum kind, std::string_view source);

// A linked program of a vertex and a fragment shader. The first stage that does not
// compile gives its compile error; a failed link gives "shader linkt niet: " with the
// program's log.
Result<GLuint> gl_link_program(const GlFunctions& gl, std::string_view vertex_source, std::string_view fragment_source);

// A driver log as text: the bytes the driver said it wrote (none when it said a
// negative count), at most kGlLogLimit of them, invalid UTF-8 replaced.
std::string gl_log_text(const char* buffer, GLsizei written);

// A new vertex array over a new buffer of tightly packed float attributes: location i
// takes sizes[i] floats, one vertex after the other. The buffer stays bound to
// GL_ARRAY_BUFFER; the vertex array is unbound.
void gl_float_vertex_array(const GlFunctions& gl, GLuint& vertex_array, GLuint& vertex_buffer,
                           std::initializer_list<GLint> sizes);

