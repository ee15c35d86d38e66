/*
 * Hands out ranges of one GL buffer, counted in elements of stride bytes. An allocation takes the
 * first free range that fits; when there is none, a larger buffer replaces the old one, the
 * contents are copied to the same offsets and the added space enters the free list by the normal
 * path. Offsets given out earlier therefore stay valid while the buffer name changes. Growth
 * relies on the free list being sorted and merged to find free space at the end.
 */
#include "render/gpu_arena.h"

#include <algorithm>
#include <limits>
#include <string>

#include "render/world_gl.h"

namespace {

// Errors left over from earlier calls would be taken for ours.
void gl_clear_errors(const GlFunctions& gl) {
    // The cap of 32 ends the loop on a context that keeps reporting an error.
    for (int i = 0; i < 32 && gl.glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Takes count elements from the front of the first range that is large enough: from {0, 10} a
// request for 4 gets offset 0 and leaves {4, 6}. An exact fit removes the range, so no empty one
// stays in the list.
bool first_fit(GpuArena& arena, uint32_t count, uint32_t& offset) {
    for (size_t i = 0; i < arena.free.size(); ++i) {
        ArenaRange& range = arena.free[i];
        if (range.count < count) continue;
        offset = range.offset;
        if (range.count == count) {
            arena.free.erase(arena.free.begin() + static_cast<ptrdiff_t>(i));
        } else {
            range.offset += count;
            range.count -= count;
        }
        return true;
    }
    return false;
}

Result<GLuint> new_buffer(const GlFunctions& gl, GLenum target, uint32_t capacity, size_t stride) {
    gl_clear_errors(gl);
    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(target, buffer);
    const uint64_t bytes = uint64_t{capacity} * stride;
    gl.glBufferData(target, static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_DRAW);
    if (gl.glGetError() != GL_NO_ERROR) {
        gl.glDeleteBuffers(1, &buffer);
        return other_error("geen GPU-geheugen voor " + std::to_string(bytes) + " bytes chunkgeometrie");
    }
    return buffer;
}

Result<void> grow(GpuArena& arena, const GlFunctions& gl, uint32_t count) {
    // The free range at the end, if any, joins the new space.
    uint32_t tail = 0;
    if (!arena.free.empty() && uint64_t{arena.free.back().offset} + arena.free.back().count == arena.capacity)
        tail = arena.free.back().count;
    // count is larger than tail, because first_fit has just failed on that range, so the
    // subtraction cannot wrap. With capacity 100, tail 30, count 50 and a limit of 130, 120 is
    // needed; the 200 wanted is cut to 130, and the tail plus 30 new elements still holds the 50.
    const uint64_t needed = uint64_t{arena.capacity} + (count - tail);
    if (needed > arena.max_capacity)
        return other_error("geometrie past niet: " + std::to_string(count) + " elementen, grens " +
                           std::to_string(arena.max_capacity));
    const uint64_t wanted = std::max(uint64_t{arena.capacity} * 2, uint64_t{arena.capacity} + count);
    const auto capacity = static_cast<uint32_t>(std::min<uint64_t>(wanted, arena.max_capacity));
    const GLuint buffer = TRY(new_buffer(gl, world_gl::COPY_WRITE_BUFFER, capacity, arena.stride));
    gl.glBindBuffer(world_gl::COPY_READ_BUFFER, arena.buffer);
    gl.glCopyBufferSubData(world_gl::COPY_READ_BUFFER, world_gl::COPY_WRITE_BUFFER, 0, 0,
                           static_cast<GLsizeiptr>(uint64_t{arena.capacity} * arena.stride));
    // new_buffer drained the old errors and checked its own, so an error here comes from the
    // binding or the copy. The arena still names its old buffer, so dropping the new one undoes
    // the attempt.
    if (gl.glGetError() != GL_NO_ERROR) {
        gl.glDeleteBuffers(1, &buffer);
        return other_error("chunkgeometrie niet te kopiëren naar een grotere buffer");
    }
    gl.glDeleteBuffers(1, &arena.buffer);
    const uint32_t old_capacity = arena.capacity;
    arena.buffer = buffer;
    arena.capacity = capacity;
    // Merging the new space with a free tail is what makes the next first_fit succeed.
    gpu_arena_free(arena, old_capacity, capacity - old_capacity);
    return {};
}

}  // namespace

Result<GpuArena> gpu_arena_new(const GlFunctions& gl, uint32_t capacity, uint32_t max_capacity, size_t stride) {
    GpuArena arena;
    arena.stride = stride;
    arena.max_capacity = std::max(max_capacity, capacity);
    arena.buffer = TRY(new_buffer(gl, GL_ARRAY_BUFFER, capacity, stride));
    arena.capacity = capacity;
    if (capacity > 0) arena.free.push_back({0, capacity});
    return arena;
}

Result<ArenaPlace> gpu_arena_alloc(GpuArena& arena, const GlFunctions& gl, const uint32_t* data, size_t words,
                                   uint32_t count) {
    if (count == 0) return ArenaPlace{};
    ArenaPlace place;
    if (!first_fit(arena, count, place.offset)) {
        TRY(grow(arena, gl, count));
        // arena.buffer is now another object, so vertex arrays and bindings made with the old name
        // must be set up again.
        place.grew = true;
        const bool fits = first_fit(arena, count, place.offset);
        assert(fits);
        (void)fits;
    }
    // Keeps the upload inside its own range: 3 elements of 16 bytes take at most 12 words, however
    // many are offered.
    const size_t upload_words = std::min(words, size_t{count} * (arena.stride / 4));
    gl.glBindBuffer(GL_ARRAY_BUFFER, arena.buffer);
    gl.glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(uint64_t{place.offset} * arena.stride),
                       static_cast<GLsizeiptr>(upload_words * 4), data);
    return place;
}

// The range must have been handed out and not be free already; overlap is not checked.
void gpu_arena_free(GpuArena& arena, uint32_t offset, uint32_t count) {
    if (count == 0) return;
    auto at = std::lower_bound(arena.free.begin(), arena.free.end(), offset,
                               [](const ArenaRange& range, uint32_t o) { return range.offset < o; });
    size_t index = static_cast<size_t>(at - arena.free.begin());
    arena.free.insert(at, {offset, count});
    // The right neighbour goes first because that merge leaves index valid for the left one.
    // Freeing {4, 4} between {0, 4} and {8, 4} gives {4, 8} and then {0, 12}.
    if (index + 1 < arena.free.size() && uint64_t{offset} + arena.free[index].count == arena.free[index + 1].offset) {
        arena.free[index].count += arena.free[index + 1].count;
        arena.free.erase(arena.free.begin() + static_cast<ptrdiff_t>(index + 1));
    }
    if (index > 0 && uint64_t{arena.free[index - 1].offset} + arena.free[index - 1].count == offset) {
        arena.free[index - 1].count += arena.free[index].count;
        arena.free.erase(arena.free.begin() + static_cast<ptrdiff_t>(index));
    }
}

uint32_t gpu_arena_storage_limit(const GlFunctions& gl, size_t stride) {
    GLint bytes = 0;
    gl.glGetIntegerv(world_gl::MAX_SHADER_STORAGE_BLOCK_SIZE, &bytes);
    // The driver's answer is a signed int; a failed query leaves 0, and then the
    // arena keeps its start size (which every 4.3 driver must allow: 16 MiB).
    const uint64_t elements = bytes > 0 ? uint64_t(uint32_t(bytes)) / stride : 0;
    // An answer of 134217728 bytes with stride 16 gives 8388608 elements.
    return static_cast<uint32_t>(
        std::clamp<uint64_t>(elements, kArenaStartCapacity, std::numeric_limits<uint32_t>::max()));
}

uint64_t gpu_arena_free_elements(const GpuArena& arena) {
    uint64_t total = 0;
    for (const ArenaRange& range : arena.free) total += range.count;
    return total;
}
