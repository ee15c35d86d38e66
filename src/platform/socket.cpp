// The parts of the socket layer that need no system call of their own.
#include "platform/socket.h"

Socket& Socket::operator=(Socket&& other) noexcept {
    // Without this test a self-assignment would close the very handle it has to keep. The other
    // socket is left invalid, so its destructor closes nothing.
    if (this != &other) {
        socket_close(*this);
        handle_ = other.handle_;
        other.handle_ = kInvalid;
    }
    return *this;
}

Socket::~Socket() { socket_close(*this); }

Result<Socket> socket_connect_any(std::span<const SocketAddress> addresses,
                                  std::chrono::milliseconds timeout) {
    // Returned only for an empty list; otherwise each failed address replaces it.
    Error last = other_error("geen adres om mee te verbinden");
    for (const SocketAddress& address : addresses) {
        auto socket = socket_connect(address, timeout);
        if (socket.ok()) return std::move(socket).value();
        last = std::move(socket).error();
    }
    return last;
}

Result<Socket> socket_connect_host(std::string_view host, uint16_t port,
                                   std::chrono::milliseconds timeout) {
    auto addresses = TRY(socket_resolve(host, port));
    // Caught here, so the message for an empty list in socket_connect_any is not reached by this
    // route.
    if (addresses.empty()) return invalid_data("serveradres niet gevonden");
    return socket_connect_any(addresses, timeout);
}
