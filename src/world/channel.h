// An unbounded multi-producer channel between threads: senders never block, the one
// receiver takes what is there without waiting. A send fails once the receiver is gone,
// and the message is dropped.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

template <class T>
struct ChannelState {
    std::mutex lock;
    std::deque<T> queue;
    bool receiver_alive = true;
    size_t senders = 0;
};

template <class T>
class ChannelSender {
public:
    ChannelSender() = default;
    explicit ChannelSender(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) { attach(); }
    ChannelSender(const ChannelSender& other) : state_(other.state_) { attach(); }
    ChannelSender(ChannelSender&& other) noexcept : state_(std::move(other.state_)) {}
    ChannelSender& operator=(ChannelSender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~ChannelSender() {
        if (!state_) return;
        std::lock_guard guard(state_->lock);
        --state_->senders;
    }

    // False, with the message dropped, when the receiver is gone (or never was).
    bool send(T message) const {
        if (!state_) return false;
        std::lock_guard guard(state_->lock);
        if (!state_->receiver_alive) return false;
        state_->queue.push_back(std::move(message));
        return true;
    }

    // False once the receiver is gone: whatever is sent now is dropped.
    bool is_open() const {
        if (!state_) return false;
        std::lock_guard guard(state_->lock);
        return state_->receiver_alive;
    }

private:
    void attach() {
        if (!state_) return;
        std::lock_guard guard(state_->lock);
        ++state_->senders;
    }
    std::shared_ptr<ChannelState<T>> state_;
};

template <class T>
class ChannelReceiver {
public:
    ChannelReceiver() = default;
    explicit ChannelReceiver(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) {}
    ChannelReceiver(ChannelReceiver&&) noexcept = default;
    ChannelReceiver& operator=(ChannelReceiver&& other) noexcept {
        close();
        state_ = std::move(other.state_);
        return *this;
    }
    ~ChannelReceiver() { close(); }

    // The oldest message, or none when the queue is empty right now.
    std::optional<T> try_receive() {
        if (!state_) return std::nullopt;
        std::lock_guard guard(state_->lock);
        if (state_->queue.empty()) return std::nullopt;
        T message = std::move(state_->queue.front());
        state_->queue.pop_front();
        return message;
    }

    // True while some sender can still send.
    bool has_senders() const {
        if (!state_) return false;
        std::lock_guard guard(state_->lock);
        return state_->senders > 0;
    }

    // Drops the queue; later sends fail.
    void close() {
        if (!state_) return;
        std::deque<T> dropped;
        {
            std::lock_guard guard(state_->lock);
            state_->receiver_alive = false;
            dropped.swap(state_->queue);
        }
        state_.reset();
    }

private:
    std::shared_ptr<ChannelState<T>> state_;
};

template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> channel_new() {
    auto state = std::make_shared<ChannelState<T>>();
    return {ChannelSender<T>(state), ChannelReceiver<T>(state)};
}
