#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "launcher/connection_pool.h"

namespace {

// With every thread busy, handing over more requests does not wait: they queue, are
// served once a thread comes free, and the pool never runs more threads than its bound.
TEST(ConnectionPool, HandingOverNeverWaitsAndThreadsStayBounded) {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0, most = 0;
    std::vector<std::string> served;
    bool release = false;
    // A pool lives as long as its process (its idle threads wait on it for ever), so
    // this one is never destroyed.
    auto& pool = *new ConnectionPool(
        [&](Socket, std::string request) {
            std::unique_lock lock(mutex);
            ++running;
            most = std::max(most, running);
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            --running;
            served.push_back(std::move(request));
            changed.notify_all();
        },
        2);
    // All six are handed over on this thread while both workers are held.
    for (int i = 0; i < 6; ++i) pool.submit(Socket(), "verzoek " + std::to_string(i));
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return running == 2; });
        EXPECT_TRUE(served.empty());
        release = true;
        changed.notify_all();
        changed.wait(lock, [&] { return served.size() == 6; });
    }
    EXPECT_EQ(most, 2);
    std::sort(served.begin(), served.end());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(served[i], "verzoek " + std::to_string(i));
}

}  // namespace
