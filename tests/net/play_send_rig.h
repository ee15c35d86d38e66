// A sending side for the sender tests: the session's handles over a real loopback
// connection, and the server's end of it, which reads our frames back with the
// connection's own reader (serverbound frames have the same shape). A marker packet
// after the senders shows that everything sent before it has arrived, so a test can
// also see that nothing was sent without waiting for anything.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/socket.h"
#include "net/play_send.h"
#include "net/conn.h"
#include "net/session_handles.h"

namespace play_send_rig {

using Bytes = std::vector<uint8_t>;

inline constexpr int32_t kMarkerId = 127;

inline Bytes from_hex(std::string_view hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

inline std::string to_hex(const Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) out += digits[b >> 4], out += digits[b & 15];
    return out;
}

struct SenderRig {
    Connection client;
    Connection server;
    SessionHandles handles;
    PlaySender sender;

    static SenderRig make() {
        Socket listener = MUST(socket_listen_loopback(0));
        const uint16_t port = MUST(socket_local_port(listener));
        Connection client = MUST(conn_connect("127.0.0.1", port));
        Connection server = MUST(conn_open(MUST(socket_accept(listener))));
        SessionHandles handles = session_new_handles(client.writer, std::make_shared<ClientSettings>());
        PlaySender sender = play_sender_of(handles);
        return SenderRig{std::move(client), std::move(server), std::move(handles), std::move(sender)};
    }

    // Everything sent since the last call, in order.
    std::vector<ReceivedPacket> sent() {
        EXPECT_TRUE(conn_send_packet(*handles.conn_writer, kMarkerId, {}).ok());
        std::vector<ReceivedPacket> packets;
        for (;;) {
            Result<ReceivedPacket> packet = conn_read_packet(server);
            if (!packet.ok()) {
                ADD_FAILURE() << packet.error().message;
                return packets;
            }
            if (packet->id == kMarkerId) return packets;
            packets.push_back(std::move(*packet));
        }
    }
};

}  // namespace play_send_rig
