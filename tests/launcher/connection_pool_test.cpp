#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "launcher/connection_pool.h"

namespace {

// With every thread busy the next connection waits; once one comes free it is
// served, and the pool never runs more threads than its bound.
TEST(ConnectionPool, BoundedThreadsServeEveryConnection) {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0, most = 0, served = 0;
    bool release = false;
    // A pool lives as long as its process (its idle threads wait on it for ever), so
    // this one is never destroyed.
    auto& pool = *new ConnectionPool(
        [&](Socket) {
            std::unique_lock lock(mutex);
            ++running;
            most = std::max(most, running);
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            --running;
            ++served;
            changed.notify_all();
        },
        2);
    std::atomic<int> submitted{0};
    std::thread accept([&] {
        for (int i = 0; i < 6; ++i) {
            pool.submit(Socket());
            ++submitted;
        }
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return running == 2; });
    }
    // Two busy threads: the loop has handed over at most the two running connections
    // and one waiting one, and is held back.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_LE(submitted.load(), 3);
    {
        std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
    }
    accept.join();
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return served == 6; });
    EXPECT_EQ(most, 2);
}

}  // namespace
