// The map image's rule written out plainly, pixel by pixel, for the tests and the
// benchmark to hold the renderer to: each image pixel sampled at its centre and its
// block's chunk looked up in the store on its own.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "addons/worldmap_store.h"

// The origin is the world position of the image's top left corner and step the number of blocks
// from one pixel to the next. Pixels run row by row, four bytes each, lowest colour byte first.
struct WorldMapPlainImage {
    uint32_t width = 0, height = 0;
    double origin_x = 0, origin_z = 0, step = 0;
    std::vector<uint8_t> pixels;
};

// NaN and values outside the int32 range are handled before the cast, which is undefined for them
// in C++.
inline int32_t worldmap_plain_block(double value) {
    if (std::isnan(value)) return 0;
    const double down = std::floor(value);
    if (down <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (down >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(down);
}

inline WorldMapPlainImage worldmap_plain_image(const WorldMap& map, double centre_x, double centre_z, float zoom, uint32_t w, uint32_t h) {
    WorldMapPlainImage image;
    const double bw = w / static_cast<double>(zoom), bh = h / static_cast<double>(zoom);
    // At most 1024 steps span the longer side: 1920 pixels at zoom 0.125 are 15360 blocks, so step
    // is 15 and the width 1024 + 1. The extra pixel covers what flooring the origin shifts off the
    // far edge.
    image.step = std::max(1.0, std::max(bw / 1024, bh / 1024));
    image.width = static_cast<uint32_t>(std::min(std::ceil(bw / image.step) + 1, 1025.0));
    image.height = static_cast<uint32_t>(std::min(std::ceil(bh / image.step) + 1, 1025.0));
    image.origin_x = std::floor(centre_x - bw / 2);
    image.origin_z = std::floor(centre_z - bh / 2);
    image.pixels.reserve(size_t{image.width} * image.height * 4);
    for (uint32_t i = 0; i < image.height; ++i) {
        for (uint32_t j = 0; j < image.width; ++j) {
            const int32_t bz = worldmap_plain_block((i + 0.5) * image.step + image.origin_z);
            const int32_t bx = worldmap_plain_block((j + 0.5) * image.step + image.origin_x);
            // Shift and mask both round down for negative blocks: block -1 is in chunk -1 at
            // column 15, where a division would give chunk 0.
            const WorldMapTile* tile = worldmap_tile(map, bx >> 4, bz >> 4);
            const int column = (bz & 15) * 16 + (bx & 15);
            if (tile && tile->heights[column] != kWorldMapNoHeight) {
                const uint32_t c = tile->colours[column];
                image.pixels.insert(image.pixels.end(), {static_cast<uint8_t>(c & 0xFF),
                                                         static_cast<uint8_t>((c >> 8) & 0xFF),
                                                         static_cast<uint8_t>((c >> 16) & 0xFF), 0xFF});
            } else {
                image.pixels.insert(image.pixels.end(), {0x11, 0x13, 0x17, 0xFF});
            }
        }
    }
    return image;
}
