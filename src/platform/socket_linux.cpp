// BSD sockets on Linux. Every handle is made close-on-exec so the children the
// program starts (curl, java) never inherit a connection.
#include "platform/socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/os_error.h"
#include "platform/sockaddr_convert.h"
#include "platform/socket_parts.h"

namespace {


int fd_of(const Socket& socket) { return static_cast<int>(socket.handle()); }


// Serves both time-out setters. The milliseconds are split in two: 1500 gives tv_sec 1 and tv_usec
// 500000. A negative value counts as 0, and the kernel reads a zero timeval as no time-out, so the
// call may then block for ever.
Result<void> set_timeout(Socket& socket, int option, std::chrono::milliseconds timeout) {
    timeval tv{};
    auto ms = timeout.count() < 0 ? 0 : timeout.count();
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    if (setsockopt(fd_of(socket), SOL_SOCKET, option, &tv, sizeof tv) != 0) return os_error(errno);
    return {};
}

// A blocking socket whose send or receive time-out runs out fails with EAGAIN, which
// reads as "try again": callers are promised the system's time-out error, as Winsock
// gives it.
int blocking_call_error(int code) { return code == EAGAIN || code == EWOULDBLOCK ? ETIMEDOUT : code; }

int shutdown_how(ShutdownDirection direction) {
    switch (direction) {
    case ShutdownDirection::Read: return SHUT_RD;
    case ShutdownDirection::Write: return SHUT_WR;
    case ShutdownDirection::Both: break;
    }
    return SHUT_RDWR;
}

}  // namespace

void socket_close(Socket& socket) {
    if (!socket.is_open()) return;
    // No retry on EINTR: on Linux the descriptor is gone either way.
    ::close(static_cast<int>(socket.release()));
}

// Returns the addresses in the resolver's order, IPv4 and IPv6 alike, and blocks for as long as
// the lookup takes. Entries that do not convert are left out, so success can carry an empty list.
Result<std::vector<SocketAddress>> socket_resolve(std::string_view host, uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    std::string host_text(host);
    std::string port_text = std::to_string(port);
    addrinfo* list = nullptr;
    int rc = getaddrinfo(host_text.c_str(), port_text.c_str(), &hints, &list);
    // EAI_SYSTEM only says that errno holds the cause. The other codes are the resolver's own,
    // outside the errno values, so their text comes from gai_strerror.
    if (rc == EAI_SYSTEM) return os_error(errno);
    if (rc != 0) return other_error(gai_strerror(rc));

    std::vector<SocketAddress> out;
    for (addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        auto address = sockaddr_convert::from_sockaddr(entry->ai_addr, entry->ai_addrlen);
        if (address) out.push_back(*address);
    }
    freeaddrinfo(list);
    return out;
}

// Connects in non-blocking mode so that the wait can be bounded, and hands the socket back in
// blocking mode. With a time-out of 0 or less, a connect that does not finish at once fails with
// ETIMEDOUT.
Result<Socket> socket_connect(const SocketAddress& address, std::chrono::milliseconds timeout) {
    sockaddr_storage storage;
    socklen_t length = sockaddr_convert::to_sockaddr(address, storage);
    int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) return os_error(errno);
    Socket socket(fd);

    if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
        // EINPROGRESS is the normal answer of a non-blocking connect. After EINTR the attempt goes
        // on in the background too, so it is waited for and not started again.
        if (errno != EINPROGRESS && errno != EINTR) return os_error(errno);
        // Wait for writability; a signal only shortens the wait, so wait on for the rest.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return os_error(ETIMEDOUT);
            pollfd waiter{fd, POLLOUT, 0};
            // poll takes an int, so one wait is capped at 1 << 30 ms, about 12 days.
            int ready = ::poll(&waiter, 1, static_cast<int>(std::min<int64_t>(left.count(), 1 << 30)));
            if (ready < 0) {
                if (errno == EINTR) continue;
                return os_error(errno);
            }
            if (ready == 0) return os_error(ETIMEDOUT);
            break;
        }
        // Writable means only that the attempt has ended. SO_ERROR tells how: 0 for connected,
        // otherwise an error number such as ECONNREFUSED.
        int failure = 0;
        socklen_t failure_length = sizeof failure;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &failure_length) != 0) return os_error(errno);
        if (failure != 0) return os_error(failure);
    }

    // Only O_NONBLOCK is dropped; the other status flags stay. The send and receive time-outs act
    // on blocking calls, so they depend on this step.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return os_error(errno);
    return socket;
}

Result<void> socket_set_nodelay(Socket& socket) {
    int on = 1;
    if (setsockopt(fd_of(socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) return os_error(errno);
    return {};
}

Result<void> socket_set_send_timeout(Socket& socket, std::chrono::milliseconds timeout) {
    return set_timeout(socket, SO_SNDTIMEO, timeout);
}

Result<void> socket_set_receive_timeout(Socket& socket, std::chrono::milliseconds timeout) {
    return set_timeout(socket, SO_RCVTIMEO, timeout);
}

// Loops because send may take only part of the bytes. An empty span succeeds without a system
// call. After an error some bytes may already be sent, and the caller is not told how many.
Result<void> socket_send_all(Socket& socket, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a closed peer show up as EPIPE here, not as a SIGPIPE, which by
        // default ends the process.
        ssize_t sent = ::send(fd_of(socket), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return os_error(blocking_call_error(errno));
        }
        done += static_cast<size_t>(sent);
    }
    return {};
}

// Sends the parts in order without joining them in a buffer first, up to 8 in one sendmsg. The
// cursor turns a short write into the next starting point: with parts of 3, 0 and 5 bytes and 4
// bytes sent, it passes the first two and goes on at byte 1 of the third.
Result<void> socket_send_all_parts(Socket& socket, std::span<const std::span<const uint8_t>> parts) {
    constexpr size_t kMostParts = 8;
    iovec vectors[kMostParts];
    SocketPartsCursor cursor(parts);
    while (!cursor.done()) {
        msghdr message{};
        message.msg_iov = vectors;
        message.msg_iovlen = cursor.next(kMostParts, [&](size_t i, const uint8_t* data, size_t size) {
            vectors[i] = iovec{const_cast<uint8_t*>(data), size};
        });
        const ssize_t sent = ::sendmsg(fd_of(socket), &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return os_error(blocking_call_error(errno));
        }
        cursor.advance(static_cast<size_t>(sent));
    }
    return {};
}

// Returns after one successful read, which may bring fewer bytes than there is room for. 0 means
// the peer has finished sending, or that the span is empty. On a non-blocking socket "no data yet"
// would come out as ETIMEDOUT; socket_receive_ready tells it apart.
Result<size_t> socket_receive(Socket& socket, std::span<uint8_t> bytes) {
    for (;;) {
        ssize_t got = ::recv(fd_of(socket), bytes.data(), bytes.size(), 0);
        if (got >= 0) return static_cast<size_t>(got);
        if (errno == EINTR) continue;
        return os_error(blocking_call_error(errno));
    }
}

Result<void> socket_shutdown(Socket& socket, ShutdownDirection direction) {
    if (::shutdown(fd_of(socket), shutdown_how(direction)) != 0) return os_error(errno);
    return {};
}

// The copy is a second descriptor for the same open socket: blocking mode, time-outs and shutdown
// are shared, and the connection stays open until both are closed.
Result<Socket> socket_duplicate(const Socket& socket) {
    int fd = fcntl(fd_of(socket), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return os_error(errno);
    return Socket(fd);
}

Result<Socket> socket_bind_loopback(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return os_error(errno);
    Socket bound(fd);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return os_error(errno);
    return bound;
}

Result<Socket> socket_listen_loopback(uint16_t port) {
    Socket listener = TRY(socket_bind_loopback(port));
    if (::listen(fd_of(listener), SOMAXCONN) != 0) return os_error(errno);
    return listener;
}

Result<Socket> socket_accept(Socket& listener) {
    for (;;) {
        // accept4 sets close-on-exec in the same step, so a child started by another thread at
        // that moment cannot inherit the connection.
        int fd = ::accept4(fd_of(listener), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) return Socket(fd);
        // A connection that was reset while queued is not the listener's failure.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return os_error(errno);
    }
}

Result<uint16_t> socket_local_port(const Socket& socket) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (getsockname(fd_of(socket), reinterpret_cast<sockaddr*>(&storage), &length) != 0) return os_error(errno);
    if (storage.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    if (storage.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
    return os_error(EAFNOSUPPORT);
}

// F_SETFL replaces the status flags as a set, so the current ones are read first. The second call
// is skipped when the mode is already right.
Result<void> socket_set_nonblocking(Socket& socket, bool nonblocking) {
    const int flags = fcntl(fd_of(socket), F_GETFL);
    if (flags < 0) return os_error(errno);
    const int wanted = nonblocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    if (wanted != flags && fcntl(fd_of(socket), F_SETFL, wanted) != 0) return os_error(errno);
    return {};
}

// Meant for a non-blocking listener, where an empty optional says that no connection is queued. A
// blocking listener would wait here.
Result<std::optional<Socket>> socket_accept_ready(Socket& listener) {
    for (;;) {
        // Linux hands out accepted sockets in waiting mode whatever the listener's mode.
        const int fd = ::accept4(fd_of(listener), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) return std::optional<Socket>(Socket(fd));
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<Socket>();
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return os_error(errno);
    }
}

// Keeps three outcomes apart: an empty optional is no data yet, a held 0 is the end of the stream
// (or an empty span), and a higher count is data. The socket must be non-blocking for the first to
// come back at once.
Result<std::optional<size_t>> socket_receive_ready(Socket& socket, std::span<uint8_t> bytes) {
    for (;;) {
        const ssize_t got = ::recv(fd_of(socket), bytes.data(), bytes.size(), 0);
        if (got >= 0) return std::optional<size_t>(static_cast<size_t>(got));
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<size_t>();
        if (errno == EINTR) continue;
        return os_error(errno);
    }
}
