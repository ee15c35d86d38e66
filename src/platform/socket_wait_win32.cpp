/*
 * Waits with WSAPoll on a per-thread descriptor set that is refilled on each call, then marks the
 * watches whose entry came back with an event.
 */
#include "platform/socket_wait.h"

#include <winsock2.h>

#include <algorithm>
#include <vector>

#include "platform/os_error.h"

Result<size_t> socket_wait_readable(std::span<SocketWatch> watches, std::chrono::milliseconds timeout) {
    // Kept between calls: the server waits in a loop, and its set changes little.
    thread_local std::vector<WSAPOLLFD> fds;
    fds.resize(watches.size());
    for (size_t i = 0; i < watches.size(); ++i) {
        fds[i] = WSAPOLLFD{static_cast<SOCKET>(watches[i].socket->handle()), POLLRDNORM, 0};
        watches[i].ready = false;
    }
    // A negative time-out becomes 0, a look without waiting; WSAPoll itself would wait for ever on
    // it. The upper limit is about 12 days.
    const INT wait_ms = static_cast<INT>(std::clamp<int64_t>(timeout.count(), 0, 1 << 30));
    const int ready = WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), wait_ms);
    if (ready == SOCKET_ERROR) {
        const int code = WSAGetLastError();
        if (code == WSAEINTR) return size_t{0};
        return other_error(os_error_text(code));
    }
    for (size_t i = 0; i < watches.size(); ++i) watches[i].ready = fds[i].revents != 0;
    return static_cast<size_t>(ready);
}
