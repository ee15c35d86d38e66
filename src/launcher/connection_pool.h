// The worker threads of a local server: each complete request is served on a thread
// of the pool, which grows up to its bound and then queues the rest. Handing a
// request over never waits, so the accept loop goes on whatever the workers do.
// Threads that finish wait for the next request instead of ending, so a busy page
// does not pay for a thread per request.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "platform/socket.h"

inline constexpr size_t kMaxConnectionThreads = 64;

class ConnectionPool {
public:
    // The connection and the bytes of its request.
    using Handler = std::function<void(Socket, std::string)>;

    ConnectionPool(Handler handler, size_t max_threads = kMaxConnectionThreads)
        : handler_(std::move(handler)), max_threads_(max_threads) {}
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Hands the request to a free thread, starting one when none is free and the bound
    // allows; otherwise queues it for the next thread that comes free. The pool lives
    // as long as the process: its threads are never joined.
    void submit(Socket socket, std::string request);

private:
    struct Job {
        Socket socket;
        std::string request;
    };
    void work();

    Handler handler_;
    size_t max_threads_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Job> waiting_;
    size_t threads_ = 0;
    size_t idle_ = 0;
};
