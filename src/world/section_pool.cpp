#include "world/section_pool.h"

#include <algorithm>
#include <mutex>
#include <type_traits>

namespace {

// Enough for the columns one step of the player leaves behind at a far render
// distance (a column holds about ten array sections and fifty light arrays); 16 MiB
// at the most in the shared lists, and at most 256 KiB of each kind in each thread's
// own.
constexpr size_t kMaxPooledCells = 1024;
constexpr size_t kMaxPooledLight = 4096;
constexpr size_t kThreadCells = 32;
constexpr size_t kThreadLight = 128;

// The buffers every thread may take, behind a lock. Threads move them in and out in
// batches, so the lock is taken once for many buffers.
template <class T>
struct SharedPool {
    std::mutex mutex;
    std::vector<std::vector<T>> buffers;
    size_t limit = 0;

    explicit SharedPool(size_t max) : limit(max) { buffers.reserve(limit); }

    // Keeps what fits under the limit; the rest goes back to the allocator, after the
    // lock is let go.
    void put(std::vector<T>* first, size_t count) noexcept {
        size_t kept = 0;
        {
            std::lock_guard lock(mutex);
            for (; kept < count && buffers.size() < limit; ++kept) buffers.push_back(std::move(first[kept]));
        }
        for (size_t i = kept; i < count; ++i) std::vector<T>().swap(first[i]);
    }

    // Up to count buffers into first[0 ..]; the number moved.
    size_t get(std::vector<T>* first, size_t count) {
        std::lock_guard lock(mutex);
        size_t moved = 0;
        for (; moved < count && !buffers.empty(); ++moved) {
            first[moved] = std::move(buffers.back());
            buffers.pop_back();
        }
        return moved;
    }

    size_t waiting() {
        std::lock_guard lock(mutex);
        return buffers.size();
    }

    void release() {
        std::vector<std::vector<T>> freed;
        std::lock_guard lock(mutex);
        freed.swap(buffers);
        buffers.reserve(limit);
    }
};

// Made on first use and never destroyed: arrays in columns that outlive the program's
// static objects (a thread's last column at exit) still find their pool.
template <class T>
SharedPool<T>& shared_pool() {
    static auto* pool = new SharedPool<T>(sizeof(T) == 2 ? kMaxPooledCells : kMaxPooledLight);
    return *pool;
}

// Each thread's own stack of buffers, taken and given without a lock: the network
// thread takes for every section it decodes and the game thread gives back every
// column it replaces, so most buffers pass through these. Half a full stack moves to
// the shared lists at once, and an empty one fills half from them. A thread's stack
// goes to the shared lists when the thread ends.
template <class T, size_t N>
struct ThreadPool {
    static constexpr size_t kCapacity = N;
    std::vector<T> buffers[N];
    size_t count = 0;
    ~ThreadPool();
};

// Set once a thread's stack is gone: arrays dropped later in the thread's end (by
// other thread-local objects) go to the shared lists. A plain flag stays readable
// until the thread's storage itself goes.
template <class T>
thread_local bool t_pool_gone = false;

template <class T, size_t N>
ThreadPool<T, N>::~ThreadPool() {
    shared_pool<T>().put(buffers, count);
    count = 0;
    t_pool_gone<T> = true;
}

template <class T>
auto& thread_pool() {
    if constexpr (sizeof(T) == 2) {
        thread_local ThreadPool<T, kThreadCells> pool;
        return pool;
    } else {
        thread_local ThreadPool<T, kThreadLight> pool;
        return pool;
    }
}

template <class T>
void give(std::vector<T>&& buffer) noexcept {
    if (t_pool_gone<T>) {
        shared_pool<T>().put(&buffer, 1);
        return;
    }
    auto& own = thread_pool<T>();
    constexpr size_t capacity = std::remove_reference_t<decltype(own)>::kCapacity;
    if (own.count == capacity) {
        // The older half goes: the buffers given last are the likeliest to be still in
        // the cache, and they are the ones taken next.
        shared_pool<T>().put(own.buffers, capacity / 2);
        std::move(own.buffers + capacity / 2, own.buffers + capacity, own.buffers);
        own.count -= capacity / 2;
    }
    own.buffers[own.count++] = std::move(buffer);
}

template <class T>
std::vector<T> take(size_t size) {
    if (!t_pool_gone<T>) {
        auto& own = thread_pool<T>();
        constexpr size_t capacity = std::remove_reference_t<decltype(own)>::kCapacity;
        if (own.count == 0) {
            // The shared lists hand out their newest first; the newest goes on top.
            own.count = shared_pool<T>().get(own.buffers, capacity / 2);
            std::reverse(own.buffers, own.buffers + own.count);
        }
        if (own.count > 0) {
            std::vector<T> buffer = std::move(own.buffers[--own.count]);
            buffer.resize(size);
            return buffer;
        }
    } else if (std::vector<T> buffer; shared_pool<T>().get(&buffer, 1) == 1) {
        buffer.resize(size);
        return buffer;
    }
    std::vector<T> buffer;
    buffer.reserve(size);
    buffer.resize(size);
    return buffer;
}

template <class T>
size_t waiting() {
    return shared_pool<T>().waiting() + (t_pool_gone<T> ? 0 : thread_pool<T>().count);
}

template <class T>
void release() {
    if (!t_pool_gone<T>) {
        auto& own = thread_pool<T>();
        for (size_t i = 0; i < own.count; ++i) std::vector<T>().swap(own.buffers[i]);
        own.count = 0;
    }
    shared_pool<T>().release();
}

}  // namespace

void section_pool_give(std::vector<uint16_t>&& buffer) noexcept { give(std::move(buffer)); }
void section_pool_give(std::vector<uint8_t>&& buffer) noexcept { give(std::move(buffer)); }
std::vector<uint16_t> section_pool_take_cells() { return take<uint16_t>(kPooledCells); }
std::vector<uint8_t> section_pool_take_light() { return take<uint8_t>(kPooledLightBytes); }

SectionPoolCounts section_pool_counts() { return {waiting<uint16_t>(), waiting<uint8_t>()}; }

void section_pool_release() {
    release<uint16_t>();
    release<uint8_t>();
}
