#include "world/section_pool.h"

#include <mutex>

namespace {

// Enough for the columns one step of the player leaves behind at a far render
// distance (a column holds about ten array sections and fifty light arrays); 16 MiB
// at the most.
constexpr size_t kMaxPooledCells = 1024;
constexpr size_t kMaxPooledLight = 4096;

template <class T>
struct BufferPool {
    std::mutex mutex;
    std::vector<std::vector<T>> buffers;
    size_t limit = 0;
    size_t size = 0;

    explicit BufferPool(size_t max, size_t elements) : limit(max), size(elements) {}

    // Never allocates while giving: the list's room is made once, for the limit.
    void give(std::vector<T>&& buffer) noexcept {
        std::vector<T> dropped;
        {
            std::lock_guard lock(mutex);
            if (buffers.capacity() < limit) {
                try {
                    buffers.reserve(limit);
                } catch (...) {
                }
            }
            if (buffers.size() < buffers.capacity()) {
                buffers.push_back(std::move(buffer));
                return;
            }
            dropped = std::move(buffer);
        }
    }

    std::vector<T> take() {
        {
            std::lock_guard lock(mutex);
            if (!buffers.empty()) {
                std::vector<T> buffer = std::move(buffers.back());
                buffers.pop_back();
                buffer.resize(size);
                return buffer;
            }
        }
        std::vector<T> buffer;
        buffer.reserve(size);
        buffer.resize(size);
        return buffer;
    }

    size_t waiting() {
        std::lock_guard lock(mutex);
        return buffers.size();
    }

    void release() {
        std::vector<std::vector<T>> freed;
        std::lock_guard lock(mutex);
        freed.swap(buffers);
    }
};

// Made on first use and never destroyed: arrays in columns that outlive the program's
// static objects (a thread's last column at exit) still find their pool.
BufferPool<uint16_t>& cell_pool() {
    static auto* pool = new BufferPool<uint16_t>(kMaxPooledCells, kPooledCells);
    return *pool;
}

BufferPool<uint8_t>& light_pool() {
    static auto* pool = new BufferPool<uint8_t>(kMaxPooledLight, kPooledLightBytes);
    return *pool;
}

}  // namespace

void section_pool_give(std::vector<uint16_t>&& buffer) noexcept { cell_pool().give(std::move(buffer)); }
void section_pool_give(std::vector<uint8_t>&& buffer) noexcept { light_pool().give(std::move(buffer)); }
std::vector<uint16_t> section_pool_take_cells() { return cell_pool().take(); }
std::vector<uint8_t> section_pool_take_light() { return light_pool().take(); }

SectionPoolCounts section_pool_counts() { return {cell_pool().waiting(), light_pool().waiting()}; }

void section_pool_release() {
    cell_pool().release();
    light_pool().release();
}
