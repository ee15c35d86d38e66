// Multi-producer channels between threads, unbounded or bounded. The receiving thread drains
// without blocking once per frame, or waits when it has nothing else to do; a sender
// learns that nobody listens any more from a failed send, a receiver that no sender
// is left from a Closed answer, never from a message.
//
// A bounded channel never blocks its senders either: when it is full, the oldest
// messages make room and are counted, so a producer that outruns its receiver costs
// a fixed amount of memory and the receiver learns how much it missed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace channel_detail {

template <class T>
struct Shared {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<T> queue;
    size_t senders = 0;
    bool receiver_alive = true;
    // Bounds; the defaults leave the channel unbounded.
    size_t max_messages = SIZE_MAX;
    size_t max_weight = SIZE_MAX;
    std::function<size_t(const T&)> weight_of;  // empty: nothing is weighed
    // Messages the receiver must see however far it falls behind (a server's "ready"
    // line among a flood of others): passed over when the oldest give way, as long as
    // a few of them stand at the front; empty: every message may go.
    std::function<bool(const T&)> keep;
    static constexpr size_t kKeptAtFront = 16;
    size_t weight = 0;                          // of what the queue holds now
    uint64_t dropped = 0;                       // oldest messages pushed out since the last take

    size_t weigh(const T& value) const { return weight_of ? weight_of(value) : 0; }
    // The oldest message, moved out, its weight taken off.
    T take_front() {
        weight -= weigh(queue.front());
        T value = std::move(queue.front());
        queue.pop_front();
        return value;
    }
    // Makes room for `incoming` by dropping the oldest messages; the newest always fits.
    void push_bounded(T value) {
        const size_t incoming = weigh(value);
        while (!queue.empty() && (queue.size() >= max_messages || weight + incoming > max_weight)) {
            auto oldest = queue.begin();
            if (keep) {
                const auto scan_end = queue.size() > kKeptAtFront ? queue.begin() + kKeptAtFront : queue.end();
                while (oldest != scan_end && keep(*oldest)) ++oldest;
                // Nothing but kept messages at the front (a flood of them): the bound wins.
                if (oldest == scan_end) oldest = queue.begin();
            }
            weight -= weigh(*oldest);
            queue.erase(oldest);
            ++dropped;
        }
        weight += incoming;
        queue.push_back(std::move(value));
    }
};

}  // namespace channel_detail

enum class ChannelEmpty { Empty, Closed };

template <class T>
class ChannelSender {
public:
    ChannelSender() = default;
    explicit ChannelSender(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {
        // A copy of a sender that was reset or moved from is one too: nothing to count.
        if (!shared_) return;
        std::lock_guard lock(shared_->mutex);
        ++shared_->senders;
    }
    ChannelSender(const ChannelSender& other) : ChannelSender(other.shared_) {}
    ChannelSender(ChannelSender&& other) noexcept : shared_(std::move(other.shared_)) {}
    ChannelSender& operator=(ChannelSender other) noexcept {
        std::swap(shared_, other.shared_);
        return *this;
    }
    ~ChannelSender() { reset(); }

    // Two senders are equal when they feed the same channel (or both feed none).
    friend bool operator==(const ChannelSender& a, const ChannelSender& b) { return a.shared_ == b.shared_; }

    // False (and the value dropped) when the receiving end is gone.
    bool send(T value) const {
        if (!shared_) return false;
        {
            std::lock_guard lock(shared_->mutex);
            if (!shared_->receiver_alive) return false;
            shared_->push_bounded(std::move(value));
        }
        shared_->arrived.notify_one();
        return true;
    }

    // False once the receiving end is gone: whatever is sent now is dropped, so a
    // sender can skip the work of making a message.
    bool is_open() const {
        if (!shared_) return false;
        std::lock_guard lock(shared_->mutex);
        return shared_->receiver_alive;
    }

    void reset() {
        if (!shared_) return;
        {
            std::lock_guard lock(shared_->mutex);
            --shared_->senders;
        }
        shared_->arrived.notify_all();
        shared_.reset();
    }

private:
    std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
class ChannelReceiver {
public:
    ChannelReceiver() = default;
    explicit ChannelReceiver(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}
    ChannelReceiver(ChannelReceiver&&) noexcept = default;
    ChannelReceiver& operator=(ChannelReceiver&& other) noexcept {
        close();
        shared_ = std::move(other.shared_);
        return *this;
    }
    ~ChannelReceiver() { close(); }

    // The oldest message, or why there is none: Empty while a sender may still send,
    // Closed once every sender is gone and the queue is drained.
    std::variant<T, ChannelEmpty> try_receive() {
        if (!shared_) return ChannelEmpty::Closed;
        std::lock_guard lock(shared_->mutex);
        return take_locked();
    }

    // The oldest message, or nothing when none is there right now, for a receiver
    // that does not care whether more may come.
    std::optional<T> poll() {
        auto taken = try_receive();
        if (auto* value = std::get_if<T>(&taken)) return std::move(*value);
        return std::nullopt;
    }

    // Waits for a message; nothing once every sender is gone and the queue is drained.
    std::optional<T> receive() {
        if (!shared_) return std::nullopt;
        std::unique_lock lock(shared_->mutex);
        shared_->arrived.wait(lock, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
        auto taken = take_locked();
        if (auto* value = std::get_if<T>(&taken)) return std::move(*value);
        return std::nullopt;
    }

    // Waits at most `timeout` for a message. Empty when none came in time, Closed once
    // every sender is gone and the queue is drained.
    template <class Rep, class Period>
    std::variant<T, ChannelEmpty> receive_for(std::chrono::duration<Rep, Period> timeout) {
        if (!shared_) return ChannelEmpty::Closed;
        std::unique_lock lock(shared_->mutex);
        shared_->arrived.wait_for(lock, timeout, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
        return take_locked();
    }

    // Every message waiting now, oldest first, appended to `out` under one lock, so a
    // receiver that falls behind catches up in one step. Returns how many older
    // messages a bounded channel dropped since the last call (and resets that count).
    uint64_t drain_into(std::deque<T>& out) {
        if (!shared_) return 0;
        std::lock_guard lock(shared_->mutex);
        if (out.empty()) out.swap(shared_->queue);
        else {
            for (T& value : shared_->queue) out.push_back(std::move(value));
            shared_->queue.clear();
        }
        shared_->weight = 0;
        return std::exchange(shared_->dropped, 0);
    }

    // Waits at most `timeout` until a message is there or every sender is gone; true
    // when a message is waiting.
    template <class Rep, class Period>
    bool wait_for(std::chrono::duration<Rep, Period> timeout) {
        if (!shared_) return false;
        std::unique_lock lock(shared_->mutex);
        shared_->arrived.wait_for(lock, timeout, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
        return !shared_->queue.empty();
    }

    // True once every sender is gone (messages may still wait).
    bool senders_gone() const {
        if (!shared_) return true;
        std::lock_guard lock(shared_->mutex);
        return shared_->senders == 0;
    }

    // Drops the queue; later sends fail. The destructor does the same.
    void close() {
        if (!shared_) return;
        std::lock_guard lock(shared_->mutex);
        shared_->receiver_alive = false;
        shared_->queue.clear();
        shared_->weight = 0;
    }

private:
    std::variant<T, ChannelEmpty> take_locked() {
        if (shared_->queue.empty()) return shared_->senders == 0 ? ChannelEmpty::Closed : ChannelEmpty::Empty;
        return shared_->take_front();
    }

    std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> channel_new() {
    auto shared = std::make_shared<channel_detail::Shared<T>>();
    ChannelSender<T> sender(shared);
    return {std::move(sender), ChannelReceiver<T>(std::move(shared))};
}

// A channel that holds at most `max_messages` messages and at most `max_weight` of
// their summed `weight_of`; a send into a full one drops the oldest (see above).
template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> channel_new_bounded(size_t max_messages, size_t max_weight = SIZE_MAX,
                                                                    std::function<size_t(const T&)> weight_of = {},
                                                                    std::function<bool(const T&)> keep = {}) {
    auto shared = std::make_shared<channel_detail::Shared<T>>();
    shared->max_messages = max_messages == 0 ? 1 : max_messages;
    shared->max_weight = max_weight;
    shared->weight_of = std::move(weight_of);
    shared->keep = std::move(keep);
    ChannelSender<T> sender(shared);
    return {std::move(sender), ChannelReceiver<T>(std::move(shared))};
}
