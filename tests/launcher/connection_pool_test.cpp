#include <gtest/gtest.h>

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
    // How many connections had been served when each submit returned: a submit past
    // the two running connections and one waiting one must wait for a thread to come
    // free, which none does before the release below. No sleep: the order alone shows it.
    int served_when_submitted[6] = {};
    std::thread accept([&] {
        for (int i = 0; i < 6; ++i) {
            pool.submit(Socket());
            std::lock_guard lock(mutex);
            served_when_submitted[i] = served;
        }
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return running == 2; });
        release = true;
        changed.notify_all();
    }
    accept.join();
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return served == 6; });
    for (int i = 3; i < 6; ++i) EXPECT_GE(served_when_submitted[i], i - 2) << "submit " << i;
    EXPECT_EQ(most, 2);
}

}  // namespace
