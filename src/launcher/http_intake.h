// The accept loop of a local server. Connections are held here, without a thread,
// until their whole request has come; only then is a connection handed to a worker.
// So no number of idle or dribbling connections can keep the workers from real
// requests, and the loop itself never waits for a worker. A connection whose head
// has not come within a short time is closed, and when too many wait, or the system
// has no descriptor left for a new one, the oldest waiting ones are closed first.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "launcher/http.h"
#include "platform/socket.h"
#include "platform/socket_wait.h"

struct HttpIntakeLimits {
    // The request line and the headers; a browser on this machine sends them at once.
    std::chrono::milliseconds head_time{2000};
    // The whole request, its body included.
    std::chrono::milliseconds request_time{10000};
    size_t most_waiting = 4096;
    // The bytes of all waiting requests together.
    size_t most_buffered = size_t{64} << 20;
};

// Given a connection in waiting mode and every byte received on it (the whole request,
// perhaps followed by more).
using HttpHandOver = std::function<void(Socket, std::string)>;

class HttpIntake {
public:
    // Puts the listener in non-waiting mode.
    static Result<HttpIntake> make(Socket listener, HttpHandOver hand_over, HttpIntakeLimits limits = {});

    // One round: waits at most `longest` for a new connection or bytes on a waiting
    // one, accepts what is queued, reads what has come, hands over complete requests
    // and closes what is late, unreadable or over the bounds.
    void step(std::chrono::milliseconds longest);
    [[noreturn]] void run();

    size_t waiting() const { return waiting_.size(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Waiting {
        Socket socket;
        std::string bytes;
        HttpRequestScan scan;
        Clock::time_point since;
    };

    HttpIntake(Socket listener, HttpHandOver hand_over, HttpIntakeLimits limits)
        : listener_(std::move(listener)), hand_over_(std::move(hand_over)), limits_(limits) {}

    void accept_queued(Clock::time_point now);
    // Reads what has come; false when the connection is done here (handed over or closed).
    bool read_ready(Waiting& waiting);
    void drop(Waiting& waiting);
    void drop_oldest();
    Clock::time_point deadline(const Waiting& waiting) const;

    Socket listener_;
    HttpHandOver hand_over_;
    HttpIntakeLimits limits_;
    std::vector<Waiting> waiting_;
    std::vector<SocketWatch> watches_;
    size_t buffered_ = 0;
};
