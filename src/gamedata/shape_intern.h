// Copying shapes of the built-in shape table into a block state table's shape list,
// each source shape at most once.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gamedata/model_box.h"

using Shape = std::vector<ModelBox>;

// Source index -> shape id, for one build.
using ShapeInternCache = std::unordered_map<uint16_t, uint16_t>;

// The shape id of the source shape: 0 for a shape without boxes, 1 for the single
// full-cube box, else the position of its copy in the shape list. A source index
// outside the source list counts as the empty shape; a full shape list (65536 ids)
// also gives 0, as no further id can be told apart.
uint16_t blocks_intern_shape(ShapeInternCache& cache, const std::vector<Shape>& source, uint16_t source_index,
                             std::vector<Shape>& shapes);
