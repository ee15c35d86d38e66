// The world map image's pixels: each image pixel is the colour of the block column at its
// centre, or the map's background where the store has none.
#pragma once

#include <cstdint>

#include "addons/worldmap_tiles.h"

// Fills `width` x `height` RGBA pixels, row after row: pixel (i, j) shows block
// (floor((j + 0.5) * step + origin_x), floor((i + 0.5) * step + origin_z)), each held
// inside the signed 32-bit range (not a number gives 0).
void worldmap_fill_image(uint8_t* rgba, const WorldMapTiles& tiles, uint32_t width, uint32_t height, double origin_x,
                         double origin_z, double step);
