// Reused storage for the fixed-size arrays of chunk sections: a section's 4096 block
// states and its 2048-byte light arrays. Columns come and go by the hundred as the
// player moves; without reuse every column costs dozens of large allocations and as
// many frees, and the allocator's bookkeeping for blocks of this size grows dearer as
// more of them are alive.
//
// A PooledArray is a std::vector that, when it is destroyed or assigned over while it
// holds a buffer of exactly its pool's size, gives that buffer back to the pool instead
// of to the allocator; pooled_array() takes one. Because the buffer returns only when
// the array that owns it is destroyed, a column still held by a mesh job keeps its
// storage until the job lets go of it. The pools are shared by every thread (the
// network thread decodes, the game thread and the mesh workers drop columns) and keep
// at most a bounded number of buffers; beyond that a buffer goes back to the allocator.
// Each thread keeps a small stack of its own, taken and given without a lock, and
// trades half of it with the shared lists when it runs empty or full.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

inline constexpr size_t kPooledCells = 4096;       // one section's block states
inline constexpr size_t kPooledLightBytes = 2048;  // one section's light of one kind

// The pools at the bottom of the arrays, one per element type: the buffers kept are
// always of the type's size above.
void section_pool_give(std::vector<uint16_t>&& buffer) noexcept;
void section_pool_give(std::vector<uint8_t>&& buffer) noexcept;
// A buffer of the type's size with whatever it held before, or a new one.
std::vector<uint16_t> section_pool_take_cells();
std::vector<uint8_t> section_pool_take_light();

// The buffers waiting in the shared lists and in the calling thread's own stack.
struct SectionPoolCounts {
    size_t cells = 0;  // block-state buffers waiting to be reused
    size_t light = 0;  // light buffers waiting to be reused
};
SectionPoolCounts section_pool_counts();
// Gives the waiting buffers of the shared lists and the calling thread's stack back to
// the allocator.
void section_pool_release();

template <class T, size_t N>
class PooledArray : public std::vector<T> {
    static_assert((sizeof(T) == 2 && N == kPooledCells) || (sizeof(T) == 1 && N == kPooledLightBytes));

public:
    using Base = std::vector<T>;
    using Base::Base;

    PooledArray() = default;
    PooledArray(Base other) : Base(std::move(other)) {}
    PooledArray(const PooledArray& other) : Base(copied(other)) {}
    PooledArray(PooledArray&& other) noexcept = default;
    ~PooledArray() { recycle(); }

    PooledArray& operator=(const PooledArray& other) {
        Base::operator=(other);
        return *this;
    }
    PooledArray& operator=(PooledArray&& other) noexcept {
        if (this != &other) {
            recycle();
            Base::operator=(std::move(static_cast<Base&>(other)));
        }
        return *this;
    }
    PooledArray& operator=(Base other) noexcept {
        recycle();
        Base::operator=(std::move(other));
        return *this;
    }

private:
    // A copy of a full array takes its buffer from the pool too (copy-on-write of a
    // column held by a mesh job copies every array section).
    static Base copied(const Base& other) {
        if (other.size() != N) return other;
        Base copy = take();
        std::copy(other.begin(), other.end(), copy.begin());
        return copy;
    }
    static Base take() {
        if constexpr (sizeof(T) == 2)
            return section_pool_take_cells();
        else
            return section_pool_take_light();
    }
    void recycle() noexcept {
        if (this->capacity() == N) section_pool_give(std::move(static_cast<Base&>(*this)));
        Base::clear();
    }
};

using SectionCells = PooledArray<uint16_t, kPooledCells>;
using LightArray = PooledArray<uint8_t, kPooledLightBytes>;

// A full array from the pool; its contents are whatever the buffer held last.
inline SectionCells pooled_cells() { return SectionCells(section_pool_take_cells()); }
inline LightArray pooled_light() { return LightArray(section_pool_take_light()); }
