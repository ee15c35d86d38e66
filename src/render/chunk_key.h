// The key of a chunk column in the renderer's maps and the visibility thread's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/math.h"

struct ChunkKey {
    int32_t x = 0;
    int32_t z = 0;
    bool operator==(const ChunkKey&) const = default;
};

struct ChunkKeyHash {
    size_t operator()(const ChunkKey& key) const { return static_cast<size_t>(fx_hash_chunk(key.x, key.z)); }
};
