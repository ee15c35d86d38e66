// The 256 x 256 RGBA8 texture arrays (entity textures): every layer in one upload.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/error.h"
#include "render/gl_functions.h"

inline constexpr uint32_t kTextureArraySide = 256;
inline constexpr size_t kTextureArrayLayerBytes = size_t{kTextureArraySide} * kTextureArraySide * 4;  // 262,144

// Binds `texture` as a 2D array and (re)defines level 0 with all layers, in order,
// nearest filtering, no mipmaps. A layer of any other size than 256 x 256 x 4 bytes
// is refused before anything is uploaded: the driver would read past its end.
Result<void> gl_upload_texture_array(GLuint texture, const GlFunctions& gl, std::span<const std::vector<uint8_t>> layers);
