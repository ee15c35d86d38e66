// Two large GL buffers hold all chunk geometry; each resident column owns one range
// of each. The arena hands out ranges first-fit, merges freed neighbours, and grows
// by copying into a buffer twice the size, never past the size the driver can bind
// (the quad arena is read as a shader storage block, whose size the driver limits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/error.h"
#include "render/gl_functions.h"

struct ArenaRange {
    uint32_t offset = 0;  // in elements
    uint32_t count = 0;
    bool operator==(const ArenaRange&) const = default;
};

struct GpuArena {
    std::vector<ArenaRange> free;  // by offset ascending, never adjacent
    size_t stride = 16;            // bytes per element
    GLuint buffer = 0;
    uint32_t capacity = 0;         // elements the buffer holds
    uint32_t max_capacity = 0;     // elements it may grow to
};

inline constexpr uint32_t kArenaStartCapacity = 1u << 20;  // 16 MiB of 16-byte elements

struct ArenaPlace {
    uint32_t offset = 0;
    bool grew = false;
};

// A new arena of `capacity` elements, one free range over all of it. A driver that
// cannot give the buffer fails with "geen GPU-geheugen voor ...".
Result<GpuArena> gpu_arena_new(const GlFunctions& gl, uint32_t capacity, uint32_t max_capacity, size_t stride = 16);

// Places `count` elements and uploads `words` u32 (at most 4 per element) there.
// A count of 0 gives offset 0 and touches nothing. When no free range fits the arena
// grows; growth that would pass max_capacity fails with "geometrie past niet ..."
// and growth the driver refuses fails with "geen GPU-geheugen ...": in both cases
// the old buffer and everything in it stay as they were.
Result<ArenaPlace> gpu_arena_alloc(GpuArena& arena, const GlFunctions& gl, const uint32_t* data, size_t words,
                                   uint32_t count);

// Returns a range to the free list, merging it with free neighbours.
void gpu_arena_free(GpuArena& arena, uint32_t offset, uint32_t count);

// The largest element count a storage buffer of this stride may hold on this driver
// (GL_MAX_SHADER_STORAGE_BLOCK_SIZE), at least the start capacity's worth.
uint32_t gpu_arena_storage_limit(const GlFunctions& gl, size_t stride);

// Elements in free ranges.
uint64_t gpu_arena_free_elements(const GpuArena& arena);
