// TCP sockets: name resolution, connecting with a time-out, socket options, whole
// writes, reads, shutdown, duplicated handles, and a small loopback listener for the
// program's local servers and for tests.
//
// Every failure of the operating system comes back as an Error of kind Other whose
// message is the system's text (see os_error.h); a resolver failure carries the
// resolver's own text. Nothing here ever raises SIGPIPE: a write to a socket whose
// peer has gone fails with an error value instead of ending the process.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

// An owned socket handle; closed when the owner goes. Move-only.
class Socket {
public:
    Socket() = default;
    explicit Socket(std::intptr_t handle) : handle_(handle) {}
    Socket(Socket&& other) noexcept : handle_(other.handle_) { other.handle_ = kInvalid; }
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket();

    bool is_open() const { return handle_ != kInvalid; }
    // The system's handle, for the platform files only.
    std::intptr_t handle() const { return handle_; }
    // Gives up ownership without closing; the platform's close uses it.
    std::intptr_t release() {
        std::intptr_t handle = handle_;
        handle_ = kInvalid;
        return handle;
    }

    static constexpr std::intptr_t kInvalid = -1;

private:
    std::intptr_t handle_ = kInvalid;
};

enum class AddressFamily { V4, V6 };

// One resolved address. IPv4 addresses use the first 4 bytes of `bytes`.
struct SocketAddress {
    AddressFamily family = AddressFamily::V4;
    std::array<uint8_t, 16> bytes{};
    uint16_t port = 0;
    uint32_t scope_id = 0;  // IPv6 link-local zone, else 0
};

enum class ShutdownDirection { Read, Write, Both };

// Resolves host and port with the system resolver, in the resolver's order. An empty
// list is a valid answer; the resolver's failure is an error with its own text.
Result<std::vector<SocketAddress>> socket_resolve(std::string_view host, uint16_t port);

// Connects to one address, giving up after `timeout`. The socket is blocking again
// when it is returned.
Result<Socket> socket_connect(const SocketAddress& address, std::chrono::milliseconds timeout);

// Tries the addresses in order, each with its own time-out, and returns the first
// that connects; when all fail, the last failure (an empty list is the caller's case).
Result<Socket> socket_connect_any(std::span<const SocketAddress> addresses,
                                  std::chrono::milliseconds timeout);

// Resolves the host and tries every address in turn, each with its own time-out,
// until one connects ("localhost" often gives ::1 before 127.0.0.1, and a server may
// listen on only one of them). No address at all fails with kind InvalidData,
// "serveradres niet gevonden"; when every address fails, the last failure is returned.
Result<Socket> socket_connect_host(std::string_view host, uint16_t port,
                                   std::chrono::milliseconds timeout);

Result<void> socket_set_nodelay(Socket& socket);
// A blocked send or receive fails with the system's time-out error after this long.
Result<void> socket_set_send_timeout(Socket& socket, std::chrono::milliseconds timeout);
Result<void> socket_set_receive_timeout(Socket& socket, std::chrono::milliseconds timeout);

// Writes every byte, repeating after short and interrupted writes.
Result<void> socket_send_all(Socket& socket, std::span<const uint8_t> bytes);
// Writes the parts one after the other as one stream, in as few system calls as the
// system allows and without joining them into one buffer first.
Result<void> socket_send_all_parts(Socket& socket, std::span<const std::span<const uint8_t>> parts);

// One receive of at most bytes.size() bytes; 0 means the peer closed its side (or the
// socket was shut down). Interrupted receives are repeated.
Result<size_t> socket_receive(Socket& socket, std::span<uint8_t> bytes);

Result<void> socket_shutdown(Socket& socket, ShutdownDirection direction);

// A second handle of the same socket: both read and write the one connection, and
// the connection ends only when both are closed (or on shutdown).
Result<Socket> socket_duplicate(const Socket& socket);

// Closes now; closing a closed socket does nothing.
void socket_close(Socket& socket);

// A listener on 127.0.0.1 (port 0 lets the system pick a free port), with the
// longest queue of waiting connections the system allows.
Result<Socket> socket_listen_loopback(uint16_t port);
// A socket bound to 127.0.0.1 that never listens: while it is held, a connection to its
// port is refused and no other program can take the port. A port that is merely closed
// again is free for any program beside this one to listen on.
Result<Socket> socket_bind_loopback(uint16_t port);
Result<Socket> socket_accept(Socket& listener);

// Switches the socket between waiting (the default) and non-waiting operations. A
// server that watches many connections at once uses the non-waiting ones below.
Result<void> socket_set_nonblocking(Socket& socket, bool nonblocking);
// On a non-waiting listener: the next queued connection (in waiting mode, whatever the
// listener's mode), or nothing when none is queued.
Result<std::optional<Socket>> socket_accept_ready(Socket& listener);
// On a non-waiting socket: one receive, or nothing when no byte has arrived yet; 0
// means the peer closed its side.
Result<std::optional<size_t>> socket_receive_ready(Socket& socket, std::span<uint8_t> bytes);
// The port the socket is bound to (for a listener on port 0, the port it got).
Result<uint16_t> socket_local_port(const Socket& socket);
