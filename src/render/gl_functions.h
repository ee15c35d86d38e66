// The OpenGL entry points the client calls, in one table filled once after the
// context exists. Every renderer keeps a copy by value and makes each GL call through
// it; nothing links against an OpenGL library, so the table is the only way in.
//
// The slot order is fixed (the list below, glGetString first, glPixelStorei last).
// Each slot also names the GL version that made it core and, where one exists, the
// extension that offers it earlier: a GLX driver hands out an address for any name it
// has ever heard of, so whether a slot is usable is decided by the context's version
// and extensions, never by the address alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/error.h"

using GLenum = uint32_t;
using GLuint = uint32_t;
using GLint = int32_t;
using GLsizei = int32_t;
using GLboolean = uint8_t;
using GLbitfield = uint32_t;
using GLfloat = float;
using GLchar = char;
using GLubyte = uint8_t;
using GLintptr = ptrdiff_t;
using GLsizeiptr = ptrdiff_t;
using GLuint64 = uint64_t;

#if defined(_WIN32) && !defined(_WIN64)
#define ZARN_GLAPI __stdcall
#else
#define ZARN_GLAPI
#endif

// X(slot, name, return type, parameter list, core version as major * 10 + minor,
//   extension that offers it before that version or nullptr)
#define ZARN_GL_FUNCTIONS(X)                                                                                    \
    X(0, glGetString, const GLubyte*, (GLenum), 10, nullptr)                                                    \
    X(1, glGetStringi, const GLubyte*, (GLenum, GLuint), 30, nullptr)                                           \
    X(2, glGetIntegerv, void, (GLenum, GLint*), 10, nullptr)                                                    \
    X(3, glGetError, GLenum, (), 10, nullptr)                                                                   \
    X(4, glViewport, void, (GLint, GLint, GLsizei, GLsizei), 10, nullptr)                                       \
    X(5, glClearColor, void, (GLfloat, GLfloat, GLfloat, GLfloat), 10, nullptr)                                 \
    X(6, glClear, void, (GLbitfield), 10, nullptr)                                                              \
    X(7, glEnable, void, (GLenum), 10, nullptr)                                                                 \
    X(8, glDisable, void, (GLenum), 10, nullptr)                                                                \
    X(9, glDepthFunc, void, (GLenum), 10, nullptr)                                                              \
    X(10, glDepthMask, void, (GLboolean), 10, nullptr)                                                          \
    X(11, glCullFace, void, (GLenum), 10, nullptr)                                                              \
    X(12, glFrontFace, void, (GLenum), 10, nullptr)                                                             \
    X(13, glFinish, void, (), 10, nullptr)                                                                      \
    X(14, glCreateShader, GLuint, (GLenum), 20, nullptr)                                                        \
    X(15, glShaderSource, void, (GLuint, GLsizei, const GLchar* const*, const GLint*), 20, nullptr)             \
    X(16, glCompileShader, void, (GLuint), 20, nullptr)                                                         \
    X(17, glGetShaderiv, void, (GLuint, GLenum, GLint*), 20, nullptr)                                           \
    X(18, glGetShaderInfoLog, void, (GLuint, GLsizei, GLsizei*, GLchar*), 20, nullptr)                          \
    X(19, glDeleteShader, void, (GLuint), 20, nullptr)                                                          \
    X(20, glCreateProgram, GLuint, (), 20, nullptr)                                                             \
    X(21, glAttachShader, void, (GLuint, GLuint), 20, nullptr)                                                  \
    X(22, glLinkProgram, void, (GLuint), 20, nullptr)                                                           \
    X(23, glGetProgramiv, void, (GLuint, GLenum, GLint*), 20, nullptr)                                          \
    X(24, glGetProgramInfoLog, void, (GLuint, GLsizei, GLsizei*, GLchar*), 20, nullptr)                         \
    X(25, glUseProgram, void, (GLuint), 20, nullptr)                                                            \
    X(26, glGetUniformLocation, GLint, (GLuint, const GLchar*), 20, nullptr)                                    \
    X(27, glUniformMatrix4fv, void, (GLint, GLsizei, GLboolean, const GLfloat*), 20, nullptr)                   \
    X(28, glUniform3f, void, (GLint, GLfloat, GLfloat, GLfloat), 20, nullptr)                                   \
    X(29, glUniform2f, void, (GLint, GLfloat, GLfloat), 20, nullptr)                                            \
    X(30, glUniform3i, void, (GLint, GLint, GLint, GLint), 20, nullptr)                                         \
    X(31, glUniform1i, void, (GLint, GLint), 20, nullptr)                                                       \
    X(32, glUniform1f, void, (GLint, GLfloat), 20, nullptr)                                                     \
    X(33, glUniform3fv, void, (GLint, GLsizei, const GLfloat*), 20, nullptr)                                    \
    X(34, glGenTextures, void, (GLsizei, GLuint*), 11, nullptr)                                                 \
    X(35, glBindTexture, void, (GLenum, GLuint), 11, nullptr)                                                   \
    X(36, glActiveTexture, void, (GLenum), 13, nullptr)                                                         \
    X(37, glTexImage2D, void, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*), 10, \
      nullptr)                                                                                                  \
    X(38, glTexSubImage2D, void, (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*),  \
      11, nullptr)                                                                                              \
    X(39, glTexImage3D, void,                                                                                   \
      (GLenum, GLint, GLint, GLsizei, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*), 12, nullptr)       \
    X(40, glTexSubImage3D, void,                                                                                \
      (GLenum, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLenum, GLenum, const void*), 12, nullptr) \
    X(41, glTexParameteri, void, (GLenum, GLenum, GLint), 10, nullptr)                                          \
    X(42, glGenerateMipmap, void, (GLenum), 30, nullptr)                                                        \
    X(43, glBlendFunc, void, (GLenum, GLenum), 10, nullptr)                                                     \
    X(44, glBlendFuncSeparate, void, (GLenum, GLenum, GLenum, GLenum), 14, nullptr)                             \
    X(45, glPolygonOffset, void, (GLfloat, GLfloat), 11, nullptr)                                               \
    X(46, glUniform4f, void, (GLint, GLfloat, GLfloat, GLfloat, GLfloat), 20, nullptr)                          \
    X(47, glVertexAttribPointer, void, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void*), 20, nullptr)   \
    X(48, glDrawArrays, void, (GLenum, GLint, GLsizei), 11, nullptr)                                            \
    X(49, glGenBuffers, void, (GLsizei, GLuint*), 15, nullptr)                                                  \
    X(50, glGenQueries, void, (GLsizei, GLuint*), 15, nullptr)                                                  \
    X(51, glBeginQuery, void, (GLenum, GLuint), 15, nullptr)                                                    \
    X(52, glEndQuery, void, (GLenum), 15, nullptr)                                                              \
    X(53, glQueryCounter, void, (GLuint, GLenum), 33, nullptr)                                                  \
    X(54, glBlitFramebuffer, void,                                                                              \
      (GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum), 30, nullptr)                \
    X(55, glGetQueryObjectiv, void, (GLuint, GLenum, GLint*), 15, nullptr)                                      \
    X(56, glGetQueryObjectui64v, void, (GLuint, GLenum, GLuint64*), 33, nullptr)                                \
    X(57, glDeleteBuffers, void, (GLsizei, const GLuint*), 15, nullptr)                                         \
    X(58, glBindBuffer, void, (GLenum, GLuint), 15, nullptr)                                                    \
    X(59, glBindBufferBase, void, (GLenum, GLuint, GLuint), 30, nullptr)                                        \
    X(60, glBufferData, void, (GLenum, GLsizeiptr, const void*, GLenum), 15, nullptr)                           \
    X(61, glBufferSubData, void, (GLenum, GLintptr, GLsizeiptr, const void*), 15, nullptr)                      \
    X(62, glCopyBufferSubData, void, (GLenum, GLenum, GLintptr, GLintptr, GLsizeiptr), 31, nullptr)             \
    X(63, glGenVertexArrays, void, (GLsizei, GLuint*), 30, nullptr)                                             \
    X(64, glBindVertexArray, void, (GLuint), 30, nullptr)                                                       \
    X(65, glEnableVertexAttribArray, void, (GLuint), 20, nullptr)                                               \
    X(66, glVertexAttribIPointer, void, (GLuint, GLint, GLenum, GLsizei, const void*), 30, nullptr)             \
    X(67, glVertexAttribDivisor, void, (GLuint, GLuint), 33, nullptr)                                           \
    X(68, glMultiDrawArraysIndirect, void, (GLenum, const void*, GLsizei, GLsizei), 43, nullptr)                \
    X(69, glMultiDrawElementsIndirect, void, (GLenum, GLenum, const void*, GLsizei, GLsizei), 43, nullptr)      \
    X(70, glGenFramebuffers, void, (GLsizei, GLuint*), 30, nullptr)                                             \
    X(71, glBindFramebuffer, void, (GLenum, GLuint), 30, nullptr)                                               \
    X(72, glClipControl, void, (GLenum, GLenum), 45, "GL_ARB_clip_control")                                     \
    X(73, glGenRenderbuffers, void, (GLsizei, GLuint*), 30, nullptr)                                            \
    X(74, glBindRenderbuffer, void, (GLenum, GLuint), 30, nullptr)                                              \
    X(75, glRenderbufferStorage, void, (GLenum, GLenum, GLsizei, GLsizei), 30, nullptr)                         \
    X(76, glFramebufferRenderbuffer, void, (GLenum, GLenum, GLenum, GLuint), 30, nullptr)                       \
    X(77, glCheckFramebufferStatus, GLenum, (GLenum), 30, nullptr)                                              \
    X(78, glScissor, void, (GLint, GLint, GLsizei, GLsizei), 10, nullptr)                                       \
    X(79, glFramebufferTexture2D, void, (GLenum, GLenum, GLenum, GLuint, GLint), 30, nullptr)                   \
    X(80, glCopyTexSubImage2D, void, (GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei), 11, nullptr) \
    X(81, glReadPixels, void, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*), 10, nullptr)             \
    X(82, glPixelStorei, void, (GLenum, GLint), 10, nullptr)

inline constexpr size_t kGlFunctionCount = 83;

// A plain record of function pointers, copied by value into each renderer. A slot is
// null only when the context's version and extensions do not offer it; the one slot
// that can be null in a 4.3 context is glClipControl, and its user checks it.
struct GlFunctions {
#define ZARN_GL_MEMBER(slot, name, ret, params, version, extension) ret(ZARN_GLAPI* name) params = nullptr;
    ZARN_GL_FUNCTIONS(ZARN_GL_MEMBER)
#undef ZARN_GL_MEMBER
};

// The name of each slot, in slot order.
extern const char* const kGlFunctionNames[kGlFunctionCount];

// Gives the address the platform's loader finds for a name, or null.
using GlProcLookup = std::function<void*(const char* name)>;

// Fills the table with the context current on this thread: glGetString, glGetStringi
// and glGetIntegerv first, to learn the version and the extensions; then every slot
// that the version or an extension offers must resolve, the first one that does not
// fails with "OpenGL-functie {} ontbreekt"; a slot neither offers stays null.
Result<GlFunctions> gl_functions_load(const GlProcLookup& lookup);

// The slots by number, for code that walks the whole table.
void* gl_function_slot(const GlFunctions& gl, size_t slot);

// The enum values of the client's GL calls (values from the OpenGL registry).
inline constexpr GLenum GL_NO_ERROR = 0;
inline constexpr GLenum GL_TRIANGLES = 0x0004;
inline constexpr GLboolean GL_FALSE = 0;
inline constexpr GLboolean GL_TRUE = 1;
inline constexpr GLenum GL_DEPTH_BUFFER_BIT = 0x00000100;
inline constexpr GLenum GL_COLOR_BUFFER_BIT = 0x00004000;
inline constexpr GLenum GL_CULL_FACE = 0x0B44;
inline constexpr GLenum GL_DEPTH_TEST = 0x0B71;
inline constexpr GLenum GL_BLEND = 0x0BE2;
inline constexpr GLenum GL_SCISSOR_TEST = 0x0C11;
inline constexpr GLenum GL_UNPACK_ALIGNMENT = 0x0CF5;
inline constexpr GLenum GL_PACK_ALIGNMENT = 0x0D05;
inline constexpr GLenum GL_TEXTURE_2D = 0x0DE1;
inline constexpr GLenum GL_UNSIGNED_BYTE = 0x1401;
inline constexpr GLenum GL_FLOAT = 0x1406;
inline constexpr GLenum GL_RGB = 0x1907;
inline constexpr GLenum GL_RGBA = 0x1908;
inline constexpr GLenum GL_VENDOR = 0x1F00;
inline constexpr GLenum GL_RENDERER = 0x1F01;
inline constexpr GLenum GL_VERSION = 0x1F02;
inline constexpr GLenum GL_EXTENSIONS = 0x1F03;
inline constexpr GLenum GL_NEAREST = 0x2600;
inline constexpr GLenum GL_LINEAR = 0x2601;
inline constexpr GLenum GL_TEXTURE_MAG_FILTER = 0x2800;
inline constexpr GLenum GL_TEXTURE_MIN_FILTER = 0x2801;
inline constexpr GLenum GL_TEXTURE_WRAP_S = 0x2802;
inline constexpr GLenum GL_TEXTURE_WRAP_T = 0x2803;
inline constexpr GLenum GL_RGBA8 = 0x8058;
inline constexpr GLenum GL_TEXTURE_BINDING_2D_ARRAY = 0x8C1D;
inline constexpr GLenum GL_TEXTURE0 = 0x84C0;
inline constexpr GLenum GL_ARRAY_BUFFER = 0x8892;
inline constexpr GLenum GL_STREAM_DRAW = 0x88E0;
inline constexpr GLenum GL_STATIC_DRAW = 0x88E4;
inline constexpr GLenum GL_DYNAMIC_DRAW = 0x88E8;
inline constexpr GLenum GL_FRAGMENT_SHADER = 0x8B30;
inline constexpr GLenum GL_VERTEX_SHADER = 0x8B31;
inline constexpr GLenum GL_COMPILE_STATUS = 0x8B81;
inline constexpr GLenum GL_LINK_STATUS = 0x8B82;
inline constexpr GLenum GL_INFO_LOG_LENGTH = 0x8B84;
inline constexpr GLenum GL_TEXTURE_2D_ARRAY = 0x8C1A;
inline constexpr GLenum GL_FRAMEBUFFER = 0x8D40;
inline constexpr GLenum GL_NUM_EXTENSIONS = 0x821D;
inline constexpr GLenum GL_MAJOR_VERSION = 0x821B;
inline constexpr GLenum GL_MINOR_VERSION = 0x821C;
inline constexpr GLenum GL_CONTEXT_PROFILE_MASK = 0x9126;
inline constexpr GLenum GL_CONTEXT_CORE_PROFILE_BIT = 0x00000001;
inline constexpr GLenum GL_TIMESTAMP = 0x8E28;
inline constexpr GLenum GL_LOWER_LEFT = 0x8CA1;
inline constexpr GLenum GL_UPPER_LEFT = 0x8CA2;
inline constexpr GLenum GL_NEGATIVE_ONE_TO_ONE = 0x935E;
inline constexpr GLenum GL_ZERO_TO_ONE = 0x935F;
