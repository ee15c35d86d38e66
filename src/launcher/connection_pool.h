// The connection threads of a local server: each accepted connection is served on a
// thread of its own, as long as fewer than the bound are busy; beyond that the accept
// loop waits for a thread to come free. Threads that finish wait for the next
// connection instead of ending, so a busy page does not pay for a thread per request.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/socket.h"

inline constexpr size_t kMaxConnectionThreads = 64;

class ConnectionPool {
public:
    using Handler = std::function<void(Socket)>;

    ConnectionPool(Handler handler, size_t max_threads = kMaxConnectionThreads)
        : handler_(std::move(handler)), max_threads_(max_threads) {}
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Hands the connection to a free thread, starting one when none is free and the
    // bound allows; otherwise waits until a thread takes it. The pool lives as long
    // as the process: its threads are never joined.
    void submit(Socket socket);

private:
    void work();

    Handler handler_;
    size_t max_threads_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable taken_;
    std::deque<Socket> waiting_;
    size_t threads_ = 0;
    size_t idle_ = 0;
};
