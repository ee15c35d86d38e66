// GL enum values the world view uses beyond the shared table's list (values from the
// OpenGL registry), in a namespace of their own so they never collide with names the
// shared header gains later.
#pragma once

#include "render/gl_functions.h"

namespace world_gl {
inline constexpr GLenum ZERO = 0;
inline constexpr GLenum ONE = 1;
inline constexpr GLenum LESS = 0x0201;
inline constexpr GLenum LEQUAL = 0x0203;
inline constexpr GLenum SRC_COLOR = 0x0300;
inline constexpr GLenum SRC_ALPHA = 0x0302;
inline constexpr GLenum ONE_MINUS_SRC_ALPHA = 0x0303;
inline constexpr GLenum DST_COLOR = 0x0306;
inline constexpr GLenum BACK = 0x0405;
inline constexpr GLenum CCW = 0x0901;
inline constexpr GLenum UNPACK_ROW_LENGTH = 0x0CF2;
inline constexpr GLenum POLYGON_OFFSET_FILL = 0x8037;
inline constexpr GLenum READ_FRAMEBUFFER = 0x8CA8;
inline constexpr GLenum DRAW_FRAMEBUFFER = 0x8CA9;
inline constexpr GLenum DRAW_FRAMEBUFFER_BINDING = 0x8CA6;
inline constexpr GLenum READ_FRAMEBUFFER_BINDING = 0x8CAA;
inline constexpr GLenum COLOR_ATTACHMENT0 = 0x8CE0;
inline constexpr GLenum MAX_TEXTURE_SIZE = 0x0D33;
inline constexpr GLenum MAX_ARRAY_TEXTURE_LAYERS = 0x88FF;
inline constexpr GLenum OUT_OF_MEMORY = 0x0505;
inline constexpr GLenum UNSIGNED_INT = 0x1405;
inline constexpr GLenum NEAREST_MIPMAP_LINEAR = 0x2702;
inline constexpr GLenum REPEAT = 0x2901;
inline constexpr GLenum CLAMP_TO_EDGE = 0x812F;
inline constexpr GLenum QUERY_RESULT = 0x8866;
inline constexpr GLenum QUERY_RESULT_AVAILABLE = 0x8867;
inline constexpr GLenum ELEMENT_ARRAY_BUFFER = 0x8893;
inline constexpr GLenum COPY_READ_BUFFER = 0x8F36;
inline constexpr GLenum COPY_WRITE_BUFFER = 0x8F37;
inline constexpr GLenum DRAW_INDIRECT_BUFFER = 0x8F3F;
inline constexpr GLenum SHADER_STORAGE_BUFFER = 0x90D2;
inline constexpr GLenum MAX_SHADER_STORAGE_BLOCK_SIZE = 0x90DE;
}  // namespace world_gl
