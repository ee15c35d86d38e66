// Hands the biome colour map's changed chunks to its texture.
#pragma once

#include "render/biome_map.h"
#include "render/gl_functions.h"

// Uploads the three 16 x 16 layers of every dirty chunk straight from the texels (the
// unpack row length walks the big array) and empties the dirty set. Leaves texture
// unit 0 active.
void biome_map_upload(const GlFunctions& gl, GLuint texture, BiomeMap& map);
