/*
 * Pings addresses on detached threads that take their work from one shared queue and send the
 * outcomes over a channel. `submit` queues an address and starts a worker while fewer than the
 * maximum run; a worker goes on until the queue is empty or closed. The threads hold the queue by
 * shared pointer, so it outlives the `PingWorkers` that made it. The mutex guards `waiting`,
 * `running` and `closed` together.
 */
#include "menu/server_ping.h"

#include <algorithm>
#include <vector>

#include "base/terminal_text.h"
#include "net/protocol_version.h"
#include "platform/thread.h"

namespace {

// The ping itself needs little: a socket, a frame buffer on the heap, name lookup.
constexpr size_t kPingThreadStack = 256 * 1024;

void answer_failed(const std::shared_ptr<PingQueue>& queue, std::vector<std::string> addresses) {
    for (std::string& address : addresses) queue->results.send(PingMessage{std::move(address), std::nullopt});
}

void worker_main(const std::shared_ptr<PingQueue>& queue) {
    for (;;) {
        std::string address;
        {
            std::lock_guard lock(queue->mutex);
            // The test and the decrement share one lock. Otherwise `submit` could still count a
            // thread that has decided to leave, start no other, and leave its address waiting.
            if (queue->closed || queue->waiting.empty()) {
                --queue->running;
                return;
            }
            address = std::move(queue->waiting.front());
            queue->waiting.pop_front();
        }
        // Runs without the lock, so a slow server holds up neither `submit` nor the other workers.
        // The address has left `waiting` by now, so the same one can be queued again meanwhile.
        std::optional<PingResult> result = queue->pinger(address);
        queue->results.send(PingMessage{std::move(address), std::move(result)});
    }
}

}  // namespace

std::string motd_text(std::string_view description_legacy) { return std::string(trim_white_space(description_legacy)); }

PingResult ping_result_from_status(const ServerStatus& status) {
    PingResult result;
    result.motd = motd_text(status.description_legacy);
    result.version = status.version_name;
    result.online = status.players_online;
    result.max = status.players_max;
    const int64_t nanos = status.latency.count();
    // A negative count would become a huge number in the cast, so it gives 0. Fractions are cut
    // off: 2,999,999 ns is 2 ms.
    result.latency_ms = nanos > 0 ? static_cast<uint64_t>(nanos) / 1'000'000 : 0;
    result.compatible = status.protocol_version == kProtocolVersion;
    return result;
}

std::optional<PingResult> server_ping_address(const std::string& address, uint32_t timeout_seconds) {
    Result<ServerAddress> parsed = parse_server_address(address);
    if (!parsed) return std::nullopt;
    Result<ServerStatus> status = server_status_ping(parsed->host, parsed->port, timeout_seconds);
    if (!status) return std::nullopt;
    return ping_result_from_status(*status);
}

PingWorkers::PingWorkers(ChannelSender<PingMessage> results, ServerPinger pinger, size_t max_workers)
    : queue_(std::make_shared<PingQueue>()) {
    queue_->results = std::move(results);
    queue_->pinger = std::move(pinger);
    // With a maximum of 0, `submit` would queue addresses and start no thread for them.
    queue_->max_workers = std::max<size_t>(max_workers, 1);
}

PingWorkers& PingWorkers::operator=(PingWorkers&& other) noexcept {
    if (this != &other) {
        // The old queue is closed before it is let go, or its threads would go on through
        // everything still waiting.
        close();
        queue_ = std::move(other.queue_);
    }
    return *this;
}

PingWorkers::~PingWorkers() { close(); }

void PingWorkers::close() {
    if (!queue_) return;
    std::lock_guard lock(queue_->mutex);
    queue_->closed = true;
    queue_->waiting.clear();
}

void PingWorkers::submit(const std::string& address) {
    if (!queue_) return;
    {
        std::lock_guard lock(queue_->mutex);
        if (std::find(queue_->waiting.begin(), queue_->waiting.end(), address) != queue_->waiting.end()) return;
        queue_->waiting.push_back(address);
        if (queue_->running >= queue_->max_workers) return;
        // Counted before the thread exists and under the lock, so that calls at the same time
        // cannot pass the maximum together.
        ++queue_->running;
    }
    Result<void> started = thread_start_detached([queue = queue_] { worker_main(queue); }, kPingThreadStack);
    if (started) return;
    std::vector<std::string> stranded;
    {
        std::lock_guard lock(queue_->mutex);
        --queue_->running;
        // Other counted threads will still come back to the queue and take the address. With none
        // left, the waiting addresses are taken out here and answered after the lock is released.
        if (queue_->running == 0) {
            stranded.assign(std::make_move_iterator(queue_->waiting.begin()),
                            std::make_move_iterator(queue_->waiting.end()));
            queue_->waiting.clear();
        }
    }
    answer_failed(queue_, std::move(stranded));
}

void PingWorkers::drop_waiting() {
    if (!queue_) return;
    std::lock_guard lock(queue_->mutex);
    queue_->waiting.clear();
}

size_t PingWorkers::running() const {
    if (!queue_) return 0;
    std::lock_guard lock(queue_->mutex);
    return queue_->running;
}

size_t PingWorkers::waiting() const {
    if (!queue_) return 0;
    std::lock_guard lock(queue_->mutex);
    return queue_->waiting.size();
}
