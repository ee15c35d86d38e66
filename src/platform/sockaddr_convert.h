// Conversion between SocketAddress and the BSD socket address records, which POSIX and
// Winsock share. Include it after the platform's own socket headers (netinet/in.h, or
// winsock2.h and ws2tcpip.h): it names their types and does no OS call of its own.
#pragma once

#include <cstring>
#include <optional>

#include "platform/socket.h"

namespace sockaddr_convert {

// Fills storage for a connect or bind; returns the length of the record used.
inline int to_sockaddr(const SocketAddress& address, sockaddr_storage& storage) {
    std::memset(&storage, 0, sizeof storage);
    if (address.family == AddressFamily::V4) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(address.port);
        std::memcpy(&v4->sin_addr, address.bytes.data(), 4);
        return sizeof(sockaddr_in);
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(address.port);
    std::memcpy(&v6->sin6_addr, address.bytes.data(), 16);
    v6->sin6_scope_id = address.scope_id;
    return sizeof(sockaddr_in6);
}

// The address of one resolver answer; nothing for families other than IPv4 and IPv6.
inline std::optional<SocketAddress> from_sockaddr(const sockaddr* record, size_t length) {
    SocketAddress address;
    if (record->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(record);
        address.family = AddressFamily::V4;
        std::memcpy(address.bytes.data(), &v4->sin_addr, 4);
        address.port = ntohs(v4->sin_port);
        return address;
    }
    if (record->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(record);
        address.family = AddressFamily::V6;
        std::memcpy(address.bytes.data(), &v6->sin6_addr, 16);
        address.port = ntohs(v6->sin6_port);
        address.scope_id = v6->sin6_scope_id;
        return address;
    }
    return std::nullopt;
}

}  // namespace sockaddr_convert
