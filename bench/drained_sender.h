// A play sender over a loopback connection whose far end is read and thrown away by
// its own thread, so that sends cost what a real socket costs.
#pragma once

#include <memory>
#include <thread>
#include <vector>

#include "net/conn.h"
#include "net/play_send.h"
#include "net/session.h"
#include "platform/socket.h"

struct DrainedSender {
    Connection client;
    Socket server;
    SessionHandles handles;
    PlaySender sender;
    std::thread drain;

    DrainedSender() {
        Socket listener = MUST(socket_listen_loopback(0));
        const uint16_t port = MUST(socket_local_port(listener));
        client = MUST(conn_connect("127.0.0.1", port));
        server = MUST(socket_accept(listener));
        handles = session_new_handles(client.writer, std::make_shared<ClientSettings>());
        sender = play_sender_of(handles);
        drain = std::thread([this] {
            std::vector<uint8_t> buffer(1 << 16);
            while (true) {
                Result<size_t> got = socket_receive(server, buffer);
                if (!got.ok() || *got == 0) return;
            }
        });
    }
    ~DrainedSender() {
        conn_shutdown(sender);
        drain.join();
    }
};
