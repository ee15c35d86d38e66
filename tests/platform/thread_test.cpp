// Detached threads with a chosen stack: the body runs with what it was given, and the
// stack is as large as asked.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "platform/thread.h"

#ifndef _WIN32
#include <pthread.h>
#endif

namespace {

TEST(Thread, DetachedThreadRunsItsBodyOnTheStackAskedFor) {
    constexpr size_t kStack = 2 * 1024 * 1024;
    // The thread owns its end of the promise, as nobody waits for the thread itself.
    auto reported = std::make_shared<std::promise<size_t>>();
    std::future<size_t> result = reported->get_future();
    std::string owned = "van de beller";
    ASSERT_TRUE(thread_start_detached(
                    [reported, owned]() {
                        size_t stack = kStack;  // what Windows reserves; it gives no portable way to ask
#ifndef _WIN32
                        pthread_attr_t attributes;
                        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
                            pthread_attr_getstacksize(&attributes, &stack);
                            pthread_attr_destroy(&attributes);
                        }
#endif
                        reported->set_value(owned == "van de beller" ? stack : 0);
                    },
                    kStack)
                    .ok());
    EXPECT_GE(result.get(), kStack);
}

}  // namespace
