// A client connection and the server's end of it, both ours, over loopback.
#pragma once

#include <utility>

#include "net/conn.h"

struct LoopbackConnections {
    Connection client;
    Connection server;
};

inline LoopbackConnections loopback_connections() {
    Socket listener = MUST(socket_listen_loopback(0));
    uint16_t port = MUST(socket_local_port(listener));
    Connection client = MUST(conn_connect("127.0.0.1", port));
    Connection server = MUST(conn_open(MUST(socket_accept(listener))));
    return LoopbackConnections{std::move(client), std::move(server)};
}
