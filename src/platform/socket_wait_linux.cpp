/*
 * Turns the caller's watches into a poll set, waits once and copies the outcome back, so that a
 * watch is marked ready for data, a hang-up or an error alike.
 */
#include "platform/socket_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/os_error.h"

Result<size_t> socket_wait_readable(std::span<SocketWatch> watches, std::chrono::milliseconds timeout) {
    // Kept between calls: the server waits in a loop, and its set changes little.
    thread_local std::vector<pollfd> fds;
    fds.resize(watches.size());
    for (size_t i = 0; i < watches.size(); ++i) {
        fds[i] = pollfd{static_cast<int>(watches[i].socket->handle()), POLLIN, 0};
        // Cleared before the wait, so the interrupted and failing returns below leave no mark from
        // an earlier call.
        watches[i].ready = false;
    }
    const int wait_ms = static_cast<int>(std::clamp<int64_t>(timeout.count(), 0, 1 << 30));
    const int ready = ::poll(fds.data(), fds.size(), wait_ms);
    if (ready < 0) {
        if (errno == EINTR) return size_t{0};
        return other_error(os_error_text(errno));
    }
    for (size_t i = 0; i < watches.size(); ++i) watches[i].ready = fds[i].revents != 0;
    return static_cast<size_t>(ready);
}
