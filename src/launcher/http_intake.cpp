#include "launcher/http_intake.h"

#include <algorithm>
#include <array>
#include <thread>

namespace {

// Reads per connection and round: enough for any honest request in one round, few
// enough that one fast sender cannot starve the others.
constexpr int kReadsPerRound = 8;
constexpr size_t kReadSize = 16384;
// New connections taken per round, so waiting ones are read between bursts.
constexpr int kAcceptsPerRound = 256;

}  // namespace

Result<HttpIntake> HttpIntake::make(Socket listener, HttpHandOver hand_over, HttpIntakeLimits limits) {
    TRY(socket_set_nonblocking(listener, true));
    return HttpIntake(std::move(listener), std::move(hand_over), limits);
}

HttpIntake::Clock::time_point HttpIntake::deadline(const Waiting& waiting) const {
    return waiting.since + (waiting.scan.head_complete() ? limits_.request_time : limits_.head_time);
}

void HttpIntake::drop(Waiting& waiting) {
    socket_close(waiting.socket);
    buffered_ -= waiting.bytes.size();
    waiting.bytes = std::string();
}

void HttpIntake::drop_oldest() {
    for (Waiting& waiting : waiting_) {
        if (waiting.socket.is_open()) {
            drop(waiting);
            return;
        }
    }
}

bool HttpIntake::read_ready(Waiting& waiting) {
    std::array<uint8_t, kReadSize> buffer;
    for (int i = 0; i < kReadsPerRound; ++i) {
        Result<std::optional<size_t>> got = socket_receive_ready(waiting.socket, buffer);
        if (got && !got->has_value()) return true;  // nothing more for now
        if (!got || **got == 0) {
            drop(waiting);  // closed or failed before the request was whole
            return false;
        }
        waiting.bytes.append(reinterpret_cast<const char*>(buffer.data()), **got);
        buffered_ += **got;
        switch (waiting.scan.feed(waiting.bytes)) {
            case HttpRequestScan::Verdict::More:
                break;
            case HttpRequestScan::Verdict::Unreadable:
                drop(waiting);
                return false;
            case HttpRequestScan::Verdict::Complete:
                buffered_ -= waiting.bytes.size();
                if (!socket_set_nonblocking(waiting.socket, false)) {
                    socket_close(waiting.socket);
                    return false;
                }
                hand_over_(std::move(waiting.socket), std::move(waiting.bytes));
                return false;
        }
    }
    return true;
}

void HttpIntake::accept_queued(Clock::time_point now) {
    for (int i = 0; i < kAcceptsPerRound; ++i) {
        Result<std::optional<Socket>> accepted = socket_accept_ready(listener_);
        if (!accepted) {
            // Out of descriptors, most likely: the oldest waiting connection makes
            // room, else a short pause keeps the loop from spinning on the error.
            if (std::any_of(waiting_.begin(), waiting_.end(), [](const Waiting& w) { return w.socket.is_open(); })) {
                drop_oldest();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return;
        }
        if (!accepted->has_value()) return;
        Socket socket = std::move(**accepted);
        if (!socket_set_nonblocking(socket, true)) continue;
        waiting_.push_back(Waiting{std::move(socket), {}, {}, now});
    }
}

void HttpIntake::step(std::chrono::milliseconds longest) {
    Clock::time_point now = Clock::now();
    auto wait = longest;
    for (const Waiting& waiting : waiting_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline(waiting) - now);
        wait = std::clamp(left, std::chrono::milliseconds(0), wait);
    }
    watches_.clear();
    watches_.push_back(SocketWatch{&listener_});
    for (const Waiting& waiting : waiting_) watches_.push_back(SocketWatch{&waiting.socket});
    Result<size_t> ready = socket_wait_readable(watches_, wait);
    if (!ready) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
    }
    now = Clock::now();
    // The set is read before new connections join it: watches_ points into waiting_.
    for (size_t i = 0; i < waiting_.size(); ++i) {
        if (watches_[i + 1].ready) (void)read_ready(waiting_[i]);
    }
    if (watches_[0].ready) accept_queued(now);
    for (Waiting& waiting : waiting_) {
        if (waiting.socket.is_open() && now >= deadline(waiting)) drop(waiting);
    }
    std::erase_if(waiting_, [](const Waiting& w) { return !w.socket.is_open(); });
    size_t oldest = 0;  // how many of the oldest to close
    while (oldest < waiting_.size() && (waiting_.size() - oldest > limits_.most_waiting ||
                                        buffered_ > limits_.most_buffered)) {
        drop(waiting_[oldest++]);
    }
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(oldest));
}

void HttpIntake::run() {
    for (;;) step(std::chrono::seconds(1));
}
