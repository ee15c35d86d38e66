// Fuzzes the incoming frame path. The first byte picks the format (bit 0: compressed
// frames, bit 1: encrypted stream); the rest is the plaintext byte stream a server
// sends. It is unframed twice: once directly from the buffer, and once through a real
// loopback connection (encrypted on the way when bit 1 is set), reading frames until
// the first error. Neither may crash, hang or read out of bounds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/conn.h"

namespace {

struct Loopback {
    Socket listener;
    uint16_t port = 0;
};

Loopback& loopback() {
    static Loopback instance = [] {
        Loopback made;
        made.listener = MUST(socket_listen_loopback(0));
        made.port = MUST(socket_local_port(made.listener));
        return made;
    }();
    return instance;
}

constexpr std::array<uint8_t, 16> kSecret{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE,
                                          0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

}  // namespace

int conn_fuzz_one_input(const uint8_t* data, size_t size) {
    // Small enough to sit in the socket buffers before anything reads it.
    if (size == 0 || size > 16 * 1024) return 0;
    const bool compressed = (data[0] & 1) != 0;
    const bool encrypted = (data[0] & 2) != 0;
    std::vector<uint8_t> stream(data + 1, data + size);

    // Frames straight from the buffer, as a VarInt-length-prefixed sequence.
    {
        PacketReader reader = packet_reader(stream);
        while (reader.remaining > 0) {
            auto length = packet_read_varint(reader);
            if (!length.ok() || length.value() < 1 || static_cast<size_t>(length.value()) > reader.remaining) break;
            std::vector<uint8_t> frame(reader.position, reader.position + length.value());
            reader.position += length.value();
            reader.remaining -= static_cast<size_t>(length.value());
            auto packet = conn_unpack_frame(std::move(frame),
                                            compressed ? FrameCompression::On : FrameCompression::Off);
            if (!packet.ok()) break;
        }
    }

    // The same bytes through a connection.
    Loopback& server = loopback();
    auto client_socket = socket_connect_host("127.0.0.1", server.port, std::chrono::milliseconds(5000));
    if (!client_socket.ok()) return 0;
    auto accepted = socket_accept(server.listener);
    if (!accepted.ok()) return 0;
    Socket peer = std::move(accepted).value();
    auto opened = conn_open(std::move(client_socket).value());
    if (!opened.ok()) return 0;
    Connection connection = std::move(opened).value();
    if (compressed) conn_enable_read_compression(connection);
    if (encrypted) {
        AesCfb8 cipher = aes128_expand_key(kSecret);
        aes_cfb8_encrypt(cipher, stream);
        conn_set_read_cipher(connection, kSecret);
    }
    if (!socket_send_all(peer, stream).ok()) return 0;
    (void)socket_shutdown(peer, ShutdownDirection::Write);
    // Every frame ends the loop with an error at the latest when the stream ends.
    while (conn_read_packet(connection).ok()) {
    }
    return 0;
}
