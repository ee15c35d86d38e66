/*
 * Copies each dirty chunk's 16 x 16 square, once per layer, from the CPU texels to the array
 * texture, then empties the dirty set so that unchanged chunks cost nothing next time.
 */
#include "render/biome_map_upload.h"

#include "render/world_gl.h"

void biome_map_upload(const GlFunctions& gl, GLuint texture, BiomeMap& map) {
    if (map.dirty_chunks.empty()) return;
    gl.glActiveTexture(GL_TEXTURE0 + 1);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
    gl.glPixelStorei(world_gl::UNPACK_ROW_LENGTH, GLint(kBiomeMapSide));
    for (const ChunkKey& chunk : map.dirty_chunks) {
        // The mask wraps negative chunks as well: chunk x -1 gives 63 and texel column 1008, which
        // is where block -16 & 1023 falls.
        const size_t ox = size_t(chunk.x & 63) * 16, oy = size_t(chunk.z & 63) * 16;
        for (size_t layer = 0; layer < 3; ++layer)
            gl.glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, GLint(ox), GLint(oy), GLint(layer), 16, 16, 1, GL_RGBA,
                               GL_UNSIGNED_BYTE, &map.texels[layer * kBiomeMapColumns + oy * kBiomeMapSide + ox]);
    }
    gl.glPixelStorei(world_gl::UNPACK_ROW_LENGTH, 0);
    gl.glActiveTexture(GL_TEXTURE0);
    map.dirty_chunks.clear();
}
