// GL enum values the interface's drawing uses beyond the shared table's list (values
// from the OpenGL registry), in a namespace of their own so they can never collide
// with names the shared header gains later.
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
}  // namespace ui_gl
