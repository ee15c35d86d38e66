#include "launcher/connection_pool.h"

#include <thread>

void ConnectionPool::submit(Socket socket) {
    std::unique_lock lock(mutex_);
    // Each idle thread takes one waiting connection; more waiting than idle threads
    // needs a new thread, or a wait for one to finish.
    while (waiting_.size() >= idle_ && threads_ >= max_threads_) taken_.wait(lock);
    waiting_.push_back(std::move(socket));
    if (waiting_.size() > idle_) {
        ++threads_;
        std::thread([this] { work(); }).detach();
    }
    ready_.notify_one();
}

void ConnectionPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        // A thread coming free is room for a connection the accept loop holds back.
        taken_.notify_one();
        ready_.wait(lock, [this] { return !waiting_.empty(); });
        --idle_;
        Socket socket = std::move(waiting_.front());
        waiting_.pop_front();
        taken_.notify_one();
        lock.unlock();
        handler_(std::move(socket));
        lock.lock();
    }
}
