/*
 * Joins equally sized RGBA layers into one block and uploads it as level 0 of a 2D array texture,
 * checking the sizes before any GL state is touched. Afterwards the texture stays bound and the
 * unpack alignment stays 1.
 */
#include "render/gl_texture_array.h"

#include <string>

Result<void> gl_upload_texture_array(GLuint texture, const GlFunctions& gl, std::span<const std::vector<uint8_t>> layers) {
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].size() != kTextureArrayLayerBytes) {
            return invalid_data("textuurlaag " + std::to_string(i) + " heeft " + std::to_string(layers[i].size()) +
                                " bytes in plaats van 262144");
        }
    }
    // glTexImage3D reads one contiguous block, so the separate vectors are joined in layer order.
    std::vector<uint8_t> all;
    all.reserve(layers.size() * kTextureArrayLayerBytes);
    for (const auto& layer : layers) all.insert(all.end(), layer.begin(), layer.end());
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, static_cast<GLint>(GL_RGBA8), kTextureArraySide, kTextureArraySide,
                    static_cast<GLsizei>(layers.size()), 0, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
    // The default minifying filter needs mipmaps; with level 0 alone the texture would be
    // incomplete.
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(GL_NEAREST));
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(GL_NEAREST));
    return {};
}
