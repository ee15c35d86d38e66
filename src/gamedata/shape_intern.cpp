/*
 * Maps a source shape index to a shape id, asking the cache first and copying a shape only when it
 * is neither empty nor the lone full cube.
 */
#include "gamedata/shape_intern.h"

uint16_t blocks_intern_shape(ShapeInternCache& cache, const std::vector<Shape>& source, uint16_t source_index,
                             std::vector<Shape>& shapes) {
    if (auto hit = cache.find(source_index); hit != cache.end()) return hit->second;
    uint16_t id = 0;
    if (source_index < source.size()) {
        const Shape& shape = source[source_index];
        static const ModelBox kFullCube{0, 0, 0, 1, 1, 1};
        if (shape.empty()) {
            id = 0;
        } else if (shape.size() == 1 && shape.front() == kFullCube) {
            id = 1;
        } else if (shapes.size() <= UINT16_MAX) {
            // Ids 0 and 1 are fixed, so shapes must already hold two entries before the first
            // copy, or that copy would take one of them.
            id = static_cast<uint16_t>(shapes.size());
            shapes.push_back(shape);
        }
    }
    cache.emplace(source_index, id);
    return id;
}
