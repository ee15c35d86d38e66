// The status pings of the saved servers: what one ping found, the state of each
// address in the server list, and a small pool of ping threads. A refresh queues
// every address; at most kPingWorkersMax threads ping at once and the rest wait their
// turn (their rows show "Pingen..."), so refreshing a list of slow servers again and
// again cannot pile up threads. Results come back over a channel that the title menu
// drains once per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "base/channel.h"
#include "net/ping.h"

inline constexpr size_t kPingWorkersMax = 16;
// Seconds for the connect, each send and each receive of one ping.
inline constexpr uint32_t kServerPingTimeoutSeconds = 5;

struct PingResult {
    std::string motd;     // motd_text: the description with its formatting codes
    std::string version;  // the server's version name
    int64_t online = 0;
    int64_t max = 0;
    uint64_t latency_ms = 0;
    bool compatible = false;  // speaks this client's protocol
    bool operator==(const PingResult&) const = default;
};

struct PingState {
    struct Pending {
        uint64_t started_nanos = 0;  // monotonic; the row's animation counts from here
        bool operator==(const Pending&) const = default;
    };
    struct Done {
        PingResult result;
        bool operator==(const Done&) const = default;
    };
    struct Failed { bool operator==(const Failed&) const = default; };

    std::variant<Pending, Done, Failed> value;
    bool operator==(const PingState&) const = default;
};

// One ping's outcome for one address; no result when it failed.
struct PingMessage {
    std::string address;
    std::optional<PingResult> result;
};

// The description as the server list shows it: its section-sign codes (colours, bold
// and the other styles) kept for the text drawing, white space trimmed at both ends.
std::string motd_text(std::string_view description_legacy);
PingResult ping_result_from_status(const ServerStatus& status);

// Parses the address (default port 25565) and pings it; nothing on any failure.
std::optional<PingResult> server_ping_address(const std::string& address, uint32_t timeout_seconds);

// How one address is pinged; the real one unless a test puts its own in place.
using ServerPinger = std::function<std::optional<PingResult>(const std::string& address)>;

// The waiting addresses and the running threads, shared with the threads themselves.
struct PingQueue {
    std::mutex mutex;
    std::deque<std::string> waiting;
    size_t running = 0;
    bool closed = false;
    size_t max_workers = kPingWorkersMax;
    ServerPinger pinger;
    ChannelSender<PingMessage> results;
};

// Owns the queue for the title menu: letting go of it stops the threads after their
// current ping and drops what still waits.
class PingWorkers {
public:
    PingWorkers() = default;
    PingWorkers(ChannelSender<PingMessage> results, ServerPinger pinger, size_t max_workers = kPingWorkersMax);
    PingWorkers(PingWorkers&&) noexcept = default;
    PingWorkers& operator=(PingWorkers&& other) noexcept;
    ~PingWorkers();

    // Queues the address unless it waits already, and starts a thread when fewer than
    // the maximum run. When no thread can be started and none runs, every waiting
    // address is answered as failed at once.
    void submit(const std::string& address);
    // Drops the addresses that have not started yet (a refresh queues them again).
    void drop_waiting();
    size_t running() const;
    size_t waiting() const;

private:
    void close();
    std::shared_ptr<PingQueue> queue_;
};
