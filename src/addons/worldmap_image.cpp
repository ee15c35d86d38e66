#include "addons/worldmap_image.h"

#include <vector>

#include "addons/waypoints_store.h"

namespace {

// Stands in for a missing tile: every column without data, so the pixel loop reads a
// tile either way and needs no branch that the map's patchwork would mispredict.
const WorldMapTile& worldmap_blank_tile() {
    static const WorldMapTile blank = [] {
        WorldMapTile tile;
        tile.heights.fill(kWorldMapNoHeight);
        return tile;
    }();
    return blank;
}

// Image columns that lie in one region: a row looks its region up once for all of them.
struct WorldMapColumnRun {
    uint32_t begin = 0, end = 0;
    int32_t region_x = 0;
};

constexpr uint8_t kWorldMapBackground[4] = {0x11, 0x13, 0x17, 0xFF};

// How many pixels ahead the tile lines are asked for when pixels lie apart.
constexpr uint32_t kWorldMapPrefetchPixels = 16;

void worldmap_prefetch(const void* at) {
#if defined(__GNUC__)
    __builtin_prefetch(at);
#else
    (void)at;
#endif
}

}  // namespace

void worldmap_fill_image(uint8_t* rgba, const WorldMapTiles& tiles, uint32_t width, uint32_t height, double origin_x,
                         double origin_z, double step) {
    // Per image column: the chunk's place in its region's table and the column's place
    // in the chunk.
    std::vector<uint16_t> chunk_place_x(width), column_x(width);
    std::vector<WorldMapColumnRun> runs;
    for (uint32_t j = 0; j < width; ++j) {
        const int32_t bx = waypoint_block((j + 0.5) * step + origin_x);
        chunk_place_x[j] = static_cast<uint16_t>((bx >> 4) & 31);
        column_x[j] = static_cast<uint16_t>(bx & 15);
        if (runs.empty() || runs.back().region_x != bx >> 9)
            runs.push_back({j, j + 1, bx >> 9});
        else
            runs.back().end = j + 1;
    }
    const WorldMapTile* const blank = &worldmap_blank_tile();
    // Pixels two or more blocks apart nearly all read cache lines of their own, spread
    // over the whole store where the processor cannot guess them: they are asked for a
    // few pixels ahead, which saves about a third of a zoomed-out image's time. Nearer,
    // neighbours share lines and asking again only costs.
    const uint32_t ahead = step >= 2 ? kWorldMapPrefetchPixels : 0;
    uint8_t* out = rgba;
    for (uint32_t i = 0; i < height; ++i) {
        const int32_t bz = waypoint_block((i + 0.5) * step + origin_z);
        const size_t chunk_place_z = static_cast<size_t>((bz >> 4) & 31) * 32;
        const size_t column_z = static_cast<size_t>(bz & 15) * 16;
        for (const WorldMapColumnRun& run : runs) {
            const WorldMapTiles::Region* region = tiles.region(run.region_x, bz >> 9);
            if (!region) {
                for (uint32_t j = run.begin; j < run.end; ++j, out += 4)
                    for (int k = 0; k < 4; ++k) out[k] = kWorldMapBackground[k];
                continue;
            }
            for (uint32_t j = run.begin; j < run.end; ++j, out += 4) {
                if (ahead && j + ahead < run.end) {
                    if (const WorldMapTile* later = (*region)[chunk_place_z + chunk_place_x[j + ahead]]) {
                        worldmap_prefetch(&later->heights[column_z + column_x[j + ahead]]);
                        worldmap_prefetch(&later->colours[column_z + column_x[j + ahead]]);
                    }
                }
                const WorldMapTile* tile = (*region)[chunk_place_z + chunk_place_x[j]];
                if (!tile) tile = blank;
                const size_t column = column_z + column_x[j];
                const bool known = tile->heights[column] != kWorldMapNoHeight;
                const uint32_t c = tile->colours[column];
                out[0] = known ? static_cast<uint8_t>(c) : kWorldMapBackground[0];
                out[1] = known ? static_cast<uint8_t>(c >> 8) : kWorldMapBackground[1];
                out[2] = known ? static_cast<uint8_t>(c >> 16) : kWorldMapBackground[2];
                out[3] = 0xFF;
            }
        }
    }
}
