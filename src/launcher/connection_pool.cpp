#include "launcher/connection_pool.h"

#include <thread>

void ConnectionPool::submit(Socket socket, std::string request) {
    std::lock_guard lock(mutex_);
    waiting_.push_back(Job{std::move(socket), std::move(request)});
    // Each idle thread takes one waiting request; more waiting than idle threads
    // needs a new thread while the bound allows.
    if (waiting_.size() > idle_ && threads_ < max_threads_) {
        ++threads_;
        std::thread([this] { work(); }).detach();
    }
    ready_.notify_one();
}

void ConnectionPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        ready_.wait(lock, [this] { return !waiting_.empty(); });
        --idle_;
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        handler_(std::move(job.socket), std::move(job.request));
        lock.lock();
    }
}
