// Waiting on many sockets at once, for a server that holds connections without a
// thread for each: a connection is handed on only once its bytes have come.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>

#include "base/error.h"
#include "platform/socket.h"

struct SocketWatch {
    const Socket* socket = nullptr;
    // Set by the wait: the socket has bytes to read, a queued connection (for a
    // listener), a closed peer or an error; a read or accept will not wait.
    bool ready = false;
};

// Waits until at least one of the sockets is ready or the time has run out, and sets
// `ready` on each. Returns how many are ready: 0 after the time-out or a wait cut
// short by a signal.
Result<size_t> socket_wait_readable(std::span<SocketWatch> watches, std::chrono::milliseconds timeout);
