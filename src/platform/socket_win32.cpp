// Winsock. Every socket is made non-inheritable so the children the program starts
// (curl, java) never hold a connection open.
#include "platform/socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/os_error.h"
#include "platform/sockaddr_convert.h"
#include "platform/socket_parts.h"
#include "platform/utf16_win32.h"

namespace {

// Must be called before another Winsock call on this thread can replace the stored error code.
Error last_socket_error() { return os_error(WSAGetLastError()); }

SOCKET raw(const Socket& socket) { return static_cast<SOCKET>(socket.handle()); }
Socket own(SOCKET s) { return Socket(static_cast<std::intptr_t>(s)); }

// Winsock must be started once per process before any other call; it is never
// stopped, since sockets may be closed by destructors during exit.
Result<void> winsock_ready() {
    // The first caller does the start while others wait for it. The result is kept, so after a
    // failed start later calls return the same error and do not try again. WSAStartup returns its
    // code directly, because WSAGetLastError cannot be relied on before Winsock runs.
    static std::once_flag once;
    static int failure = 0;
    std::call_once(once, [] {
        WSADATA data;
        failure = WSAStartup(MAKEWORD(2, 2), &data);
    });
    if (failure != 0) return os_error(failure);
    return {};
}

// Starts Winsock first, so functions that get their socket here need no start of their own. The
// handle is non-inheritable from the creating call on, which leaves no gap for a child started by
// another thread.
Result<Socket> new_socket(int family) {
    TRY(winsock_ready());
    SOCKET s = WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return last_socket_error();
    return own(s);
}


Result<void> set_blocking(SOCKET s, bool blocking) {
    // FIONBIO takes 1 for non-blocking, the reverse of this function's parameter.
    u_long non_blocking = blocking ? 0 : 1;
    if (ioctlsocket(s, FIONBIO, &non_blocking) != 0) return last_socket_error();
    return {};
}

// Winsock takes these time-outs as a DWORD of milliseconds (0 is no time-out).
Result<void> set_timeout(Socket& socket, int option, std::chrono::milliseconds timeout) {
    // A negative time-out becomes 0 and so means none. The upper limit of 0x7FFFFFFF ms is about
    // 24 days.
    const auto ms = std::clamp<int64_t>(timeout.count(), 0, 0x7FFFFFFF);
    DWORD value = static_cast<DWORD>(ms);
    if (setsockopt(raw(socket), SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value) != 0)
        return last_socket_error();
    return {};
}

int shutdown_how(ShutdownDirection direction) {
    switch (direction) {
    case ShutdownDirection::Read: return SD_RECEIVE;
    case ShutdownDirection::Write: return SD_SEND;
    case ShutdownDirection::Both: break;
    }
    return SD_BOTH;
}

}  // namespace

void socket_close(Socket& socket) {
    if (!socket.is_open()) return;
    closesocket(static_cast<SOCKET>(socket.release()));
}

// Blocks for as long as the lookup takes. A host that utf8_to_wide_exact turns down is reported as
// not found without a lookup. Entries that do not convert are left out, so success can carry an
// empty list.
Result<std::vector<SocketAddress>> socket_resolve(std::string_view host, uint16_t port) {
    TRY(winsock_ready());
    // The wide resolver takes a non-ASCII host name as it is, not in the ANSI code page.
    auto wide_host = utf8_to_wide_exact(host);
    if (!wide_host) return os_error(WSAHOST_NOT_FOUND);
    const std::wstring wide_port = std::to_wstring(port);
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOW* list = nullptr;
    const int rc = GetAddrInfoW(wide_host->c_str(), wide_port.c_str(), &hints, &list);
    // GetAddrInfoW returns a Winsock error code itself, so it needs no separate text function as
    // on Linux.
    if (rc != 0) return os_error(rc);

    std::vector<SocketAddress> out;
    for (ADDRINFOW* entry = list; entry != nullptr; entry = entry->ai_next) {
        auto address = sockaddr_convert::from_sockaddr(entry->ai_addr, entry->ai_addrlen);
        if (address) out.push_back(*address);
    }
    FreeAddrInfoW(list);
    return out;
}

// Connects in non-blocking mode so that select can bound the wait, and switches back to blocking
// before the socket is returned. A time-out of 0 or less makes select look once without waiting.
Result<Socket> socket_connect(const SocketAddress& address, std::chrono::milliseconds timeout) {
    sockaddr_storage storage;
    const int length = sockaddr_convert::to_sockaddr(address, storage);
    Socket socket = TRY(new_socket(storage.ss_family));
    const SOCKET s = raw(socket);
    TRY(set_blocking(s, false));

    if (::connect(s, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
        const int code = WSAGetLastError();
        if (code != WSAEWOULDBLOCK && code != WSAEINPROGRESS) return os_error(code);
        // select, not WSAPoll: WSAPoll does not report a refused connection on older systems.
        const auto ms = std::max<int64_t>(timeout.count(), 0);
        timeval wait{};
        // The time-out is split for select: 2500 ms gives 2 seconds and 500000 microseconds.
        wait.tv_sec = static_cast<long>(std::min<int64_t>(ms / 1000, 0x7FFFFFFF));
        wait.tv_usec = static_cast<long>((ms % 1000) * 1000);
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        // Winsock reports a failed connect in the except set, not in the writable one. Without
        // this set a refusal would look like a time-out.
        FD_SET(s, &failed);
        // Winsock ignores the first argument, so 0 will do where other systems need the highest
        // descriptor plus one.
        const int ready = ::select(0, nullptr, &writable, &failed, &wait);
        if (ready == SOCKET_ERROR) return last_socket_error();
        if (ready == 0) return os_error(WSAETIMEDOUT);
        int failure = 0;
        int failure_length = sizeof failure;
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&failure), &failure_length) != 0)
            return last_socket_error();
        if (failure != 0) return os_error(failure);
        // A failure that select flagged while SO_ERROR read 0 must not pass for a connection, so
        // it is reported as refused.
        if (FD_ISSET(s, &failed)) return os_error(WSAECONNREFUSED);
    }
    TRY(set_blocking(s, true));
    return socket;
}

Result<void> socket_set_nodelay(Socket& socket) {
    BOOL on = TRUE;
    if (setsockopt(raw(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on) != 0)
        return last_socket_error();
    return {};
}

Result<void> socket_set_send_timeout(Socket& socket, std::chrono::milliseconds timeout) {
    return set_timeout(socket, SO_SNDTIMEO, timeout);
}

Result<void> socket_set_receive_timeout(Socket& socket, std::chrono::milliseconds timeout) {
    return set_timeout(socket, SO_RCVTIMEO, timeout);
}

// Loops until the whole span is taken. send has an int length, so one call gets at most 1 GiB, and
// a 3 GiB span needs at least three. An empty span succeeds without a call. After an error some
// bytes may already be sent, and the caller is not told how many.
Result<void> socket_send_all(Socket& socket, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const int want = static_cast<int>(std::min<size_t>(bytes.size() - done, 1u << 30));
        const int sent = ::send(raw(socket), reinterpret_cast<const char*>(bytes.data() + done), want, 0);
        if (sent == SOCKET_ERROR) {
            const int code = WSAGetLastError();
            if (code == WSAEINTR) continue;
            return os_error(code);
        }
        done += static_cast<size_t>(sent);
    }
    return {};
}

// Sends the parts in order without joining them first. Each round hands at most 8 pieces to
// WSASend, so 10 parts need at least two rounds. The cursor moves on by the bytes taken and steps
// over empty parts.
Result<void> socket_send_all_parts(Socket& socket, std::span<const std::span<const uint8_t>> parts) {
    constexpr size_t kMostParts = 8;
    WSABUF buffers[kMostParts];
    SocketPartsCursor cursor(parts);
    while (!cursor.done()) {
        const size_t count = cursor.next(kMostParts, [&](size_t i, const uint8_t* data, size_t size) {
            buffers[i].buf = reinterpret_cast<char*>(const_cast<uint8_t*>(data));
            buffers[i].len = static_cast<ULONG>(std::min<size_t>(size, 1u << 30));
        });
        DWORD sent = 0;
        // With no OVERLAPPED structure the call is synchronous, although the socket was created as
        // overlapped, so the count in sent is valid as soon as it returns.
        if (WSASend(raw(socket), buffers, static_cast<DWORD>(count), &sent, 0, nullptr, nullptr) == SOCKET_ERROR) {
            const int code = WSAGetLastError();
            if (code == WSAEINTR) continue;
            return os_error(code);
        }
        cursor.advance(sent);
    }
    return {};
}

// Returns after one successful read, which may bring fewer bytes than there is room for. 0 stands
// for the end of the stream, whether the peer finished sending or this side shut down reading, and
// also for an empty span.
Result<size_t> socket_receive(Socket& socket, std::span<uint8_t> bytes) {
    const int want = static_cast<int>(std::min<size_t>(bytes.size(), 1u << 30));
    for (;;) {
        const int got = ::recv(raw(socket), reinterpret_cast<char*>(bytes.data()), want, 0);
        if (got != SOCKET_ERROR) return static_cast<size_t>(got);
        const int code = WSAGetLastError();
        // Aborted: a shutdown woke this receive (socket_shutdown); the next one sees it.
        if (code == WSAEINTR || code == WSA_OPERATION_ABORTED) continue;
        // After a shutdown of the reading side Winsock fails the receive; the portable
        // meaning is "no more data".
        if (code == WSAESHUTDOWN) return size_t{0};
        return os_error(code);
    }
}

Result<void> socket_shutdown(Socket& socket, ShutdownDirection direction) {
    // The shutdown has to come before the cancel. A receive woken first could start again before
    // the shutdown took hold, and would then wait on.
    if (::shutdown(raw(socket), shutdown_how(direction)) != 0) return last_socket_error();
    // A receive that already waits, on this handle or a duplicate of it, would go on
    // waiting until the peer closes: Winsock fails only the receives that start after
    // the shutdown. Cancelling wakes it, and it tries again into the shutdown.
    if (direction != ShutdownDirection::Write) CancelIoEx(reinterpret_cast<HANDLE>(raw(socket)), nullptr);
    return {};
}

// WSADuplicateSocketW makes no handle. It fills info with a description meant for one process,
// here this one, and WSASocketW opens the second handle from it. Both handles stand for the same
// connection, so a shutdown on one also holds for the other.
Result<Socket> socket_duplicate(const Socket& socket) {
    TRY(winsock_ready());
    WSAPROTOCOL_INFOW info{};
    if (WSADuplicateSocketW(raw(socket), GetCurrentProcessId(), &info) != 0) return last_socket_error();
    SOCKET copy = WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                             WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (copy == INVALID_SOCKET) return last_socket_error();
    return own(copy);
}

Result<Socket> socket_bind_loopback(uint16_t port) {
    Socket bound = TRY(new_socket(AF_INET));
    // Exclusive: no other program may bind the same port and take connections meant here.
    BOOL on = TRUE;
    // Has to be set before bind, which is where the port is claimed.
    setsockopt(raw(bound), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(raw(bound), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return last_socket_error();
    return bound;
}

Result<Socket> socket_listen_loopback(uint16_t port) {
    Socket listener = TRY(socket_bind_loopback(port));
    if (::listen(raw(listener), SOMAXCONN) != 0) return last_socket_error();
    return listener;
}

// Waits for a connection on a blocking listener. On a non-blocking one an empty queue comes back
// as the error WSAEWOULDBLOCK; socket_accept_ready treats that as a normal result.
Result<Socket> socket_accept(Socket& listener) {
    for (;;) {
        SOCKET s = ::accept(raw(listener), nullptr, nullptr);
        if (s != INVALID_SOCKET) {
            // accept takes no flag for this, so inheritance is turned off on the new handle
            // afterwards.
            SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
            return own(s);
        }
        // A connection that was reset while queued is not the listener's failure.
        const int code = WSAGetLastError();
        if (code == WSAEINTR || code == WSAECONNRESET) continue;
        return os_error(code);
    }
}

// getsockname fails on a socket that is not yet bound. The port is held in network byte order in
// both families, hence ntohs.
Result<uint16_t> socket_local_port(const Socket& socket) {
    sockaddr_storage storage{};
    int length = sizeof storage;
    if (getsockname(raw(socket), reinterpret_cast<sockaddr*>(&storage), &length) != 0) return last_socket_error();
    if (storage.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    if (storage.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
    return os_error(WSAEAFNOSUPPORT);
}

// Winsock has no call that reads the current mode, so it is set each time without a comparison.
Result<void> socket_set_nonblocking(Socket& socket, bool nonblocking) { return set_blocking(raw(socket), !nonblocking); }

// Meant for a non-blocking listener, where an empty optional says that no connection is queued.
// The accepted socket comes back in blocking mode, as on Linux.
Result<std::optional<Socket>> socket_accept_ready(Socket& listener) {
    for (;;) {
        SOCKET s = ::accept(raw(listener), nullptr, nullptr);
        if (s != INVALID_SOCKET) {
            SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
            // Wrapped before the mode is changed, so the handle already has an owner if
            // set_blocking fails.
            Socket accepted = own(s);
            // Winsock hands a non-waiting listener's mode on to what it accepts.
            TRY(set_blocking(s, true));
            return std::optional<Socket>(std::move(accepted));
        }
        const int code = WSAGetLastError();
        if (code == WSAEWOULDBLOCK) return std::optional<Socket>();
        if (code == WSAEINTR || code == WSAECONNRESET) continue;
        return os_error(code);
    }
}

// An empty optional is no data yet, and a held 0 is the end of the stream, a reading side shut
// down here, or an empty span. The socket must be non-blocking, or recv waits.
Result<std::optional<size_t>> socket_receive_ready(Socket& socket, std::span<uint8_t> bytes) {
    const int want = static_cast<int>(std::min<size_t>(bytes.size(), 1u << 30));
    for (;;) {
        const int got = ::recv(raw(socket), reinterpret_cast<char*>(bytes.data()), want, 0);
        if (got != SOCKET_ERROR) return std::optional<size_t>(static_cast<size_t>(got));
        const int code = WSAGetLastError();
        if (code == WSAEWOULDBLOCK) return std::optional<size_t>();
        if (code == WSAEINTR) continue;
        if (code == WSAESHUTDOWN) return std::optional<size_t>(size_t{0});
        return os_error(code);
    }
}
