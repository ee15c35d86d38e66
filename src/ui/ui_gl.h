// GL enum values the interface's drawing uses beyond the shared table's list (values
// from the OpenGL registry), in a namespace of their own so they can never collide
// with names the shared header gains later, and the texture set-up its textures share.
#pragma once

#include "render/gl_functions.h"

namespace ui_gl {
inline constexpr GLenum ONE = 1;
inline constexpr GLenum ONE_MINUS_SRC_COLOR = 0x0301;
inline constexpr GLenum ONE_MINUS_SRC_ALPHA = 0x0303;
inline constexpr GLenum ONE_MINUS_DST_COLOR = 0x0307;
inline constexpr GLenum CLAMP_TO_EDGE = 0x812F;
inline constexpr GLenum DRAW_FRAMEBUFFER_BINDING = 0x8CA6;
inline constexpr GLenum READ_FRAMEBUFFER = 0x8CA8;
inline constexpr GLenum DRAW_FRAMEBUFFER = 0x8CA9;
inline constexpr GLenum COLOR_ATTACHMENT0 = 0x8CE0;

// The bound 2-D texture samples with `filter` both ways and clamps at its edges.
inline void set_texture_filters(const GlFunctions& gl, GLenum filter) {
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(CLAMP_TO_EDGE));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(CLAMP_TO_EDGE));
}
}  // namespace ui_gl
