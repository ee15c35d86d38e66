/*
 * Moves packets over one socket: conn_open splits it into a session-thread reader and a
 * lock-guarded writer. Sending builds a plain frame, encrypts it in place and writes it, all under
 * the writer's lock. Reading goes the other way: length prefix, whole frame, optional inflation,
 * then id and body. Encryption and compression are switched separately for each direction, and
 * each switch must fall between two frames.
 */
#include "net/conn.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>

#include "foundation/inflate.h"
#include "foundation/packet_reader.h"

namespace {

// The frame length VarInt, read one byte at a time through the buffer so the stream
// never runs ahead of the frame (the cipher must not decrypt bytes it has not reached).
Result<uint32_t> read_frame_length(Connection& connection) {
    uint32_t value = 0;
    // Five groups of seven bits cover a 32-bit value. For example, 0xAC 0x02 gives 0x2C + (2 << 7)
    // = 300. A fifth byte that still has its top bit set is an error.
    for (int index = 0; index < 5; ++index) {
        uint8_t byte = 0;
        TRY(conn_read_exact_decrypt(connection, std::span<uint8_t>(&byte, 1)));
        value |= static_cast<uint32_t>(byte & 0x7F) << (7 * index);
        if ((byte & 0x80) == 0) return value;
    }
    return invalid_data("VarInt is te lang");
}

// One receive, bounded by the deadline when there is one: the socket's own time-out
// shrinks to the time left, and running out is the deadline's error.
Result<size_t> receive_some(Connection& connection, std::span<uint8_t> bytes) {
    if (!connection.deadline) return socket_receive(connection.socket, bytes);
    using namespace std::chrono;
    const ConnDeadline deadline = *connection.deadline;
    // The cast truncates, so less than a whole millisecond left counts as expired and the socket
    // is never given a time-out of zero.
    const auto left = duration_cast<milliseconds>(deadline.at - steady_clock::now());
    if (left <= milliseconds(0)) return conn_deadline_error(deadline.length);
    TRY(socket_set_receive_timeout(connection.socket, std::min(left, kConnReceiveTimeout)));
    Result<size_t> got = socket_receive(connection.socket, bytes);
    // A failure before the deadline keeps its own error. Bytes that did arrive are returned even
    // if the deadline passed meanwhile.
    if (!got && steady_clock::now() >= deadline.at) return conn_deadline_error(deadline.length);
    return got;
}

}  // namespace

Error conn_deadline_error(std::chrono::milliseconds length) {
    const auto count = length.count();
    // 30000 gives "30 s", while 1500 stays "1500 ms" because it is not a whole number of seconds.
    const std::string amount = count % 1000 == 0 ? std::to_string(count / 1000) + " s"
                                                 : std::to_string(count) + " ms";
    return other_error("time-out: de server antwoordde niet binnen " + amount);
}

void conn_set_deadline(Connection& connection, std::chrono::milliseconds length) {
    // The end time is fixed here once, so all later reads share it. Calling again replaces it.
    connection.deadline = ConnDeadline{std::chrono::steady_clock::now() + length, length};
}

std::optional<ReceivedPacket> conn_find_sent_disconnect(Connection& connection, int32_t disconnect_id) {
    // Replaces any deadline already set. It covers the whole search, not each packet, so a stream
    // of other packets cannot prolong the loop; those packets are dropped.
    conn_set_deadline(connection, kConnDrainTime);
    for (;;) {
        Result<ReceivedPacket> packet = conn_read_packet(connection);
        if (!packet) return std::nullopt;
        if (packet->id == disconnect_id) return std::move(packet).value();
    }
}

Result<Connection> conn_open(Socket socket) {
    TRY(socket_set_nodelay(socket));
    TRY(socket_set_send_timeout(socket, kConnSendTimeout));
    TRY(socket_set_receive_timeout(socket, kConnReceiveTimeout));
    // Must precede the move below, which hands the original handle to the writer.
    Socket reader_socket = TRY(socket_duplicate(socket));

    auto writer = std::make_shared<ConnWriter>();
    writer->socket = std::move(socket);
    Connection connection;
    connection.socket = std::move(reader_socket);
    connection.buffer.resize(kConnReadBufferSize);
    connection.writer = std::move(writer);
    return connection;
}

Result<Connection> conn_connect(std::string_view host, uint16_t port) {
    Socket socket = TRY(socket_connect_host(host, port, kConnConnectTimeout));
    return conn_open(std::move(socket));
}

std::vector<uint8_t> conn_build_frame(FrameCompression compression, int32_t id,
                                      std::span<const uint8_t> body) {
    // The id goes out as one byte, which equals its VarInt only below 128.
    assert(id >= 0 && id < 128);
    const size_t marker = compression == FrameCompression::On ? 1 : 0;
    // Counts marker, id and body but not the prefix itself. With compression on, a 3-byte body
    // gives a payload of 5 and a frame of 6 bytes: 05 00, the id, then the body.
    const size_t payload = marker + 1 + body.size();
    uint8_t length[5];
    const size_t length_size = varint_encode(static_cast<uint32_t>(payload), length);

    std::vector<uint8_t> frame;
    frame.reserve(payload + 5);
    frame.insert(frame.end(), length, length + length_size);
    // This is a data length of zero, which conn_unpack_frame likewise reads as "not compressed".
    if (marker) frame.push_back(0x00);
    frame.push_back(static_cast<uint8_t>(id));
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

namespace {

// The caller holds the writer's lock.
Result<void> send_locked(ConnWriter& writer, int32_t id, std::span<const uint8_t> body) {
    writer.counts.sent.fetch_add(1, std::memory_order_relaxed);
    std::vector<uint8_t> frame = conn_build_frame(
        writer.compression ? FrameCompression::On : FrameCompression::Off, id, body);
    // Encrypts the length prefix too. The cipher state moves on with each frame, so frames must
    // reach the socket in the order they were encrypted, which is why the caller's lock spans both
    // steps.
    if (writer.cipher) aes_cfb8_encrypt(*writer.cipher, frame);
    Result<void> sent = socket_send_all(writer.socket, frame);
    if (!sent) writer.send_failed.store(true);
    return sent;
}

}  // namespace

Result<void> conn_send_packet(ConnWriter& writer, int32_t id, std::span<const uint8_t> body) {
    std::lock_guard guard(writer.lock);
    return send_locked(writer, id, body);
}

Result<void> conn_send_packet_while(ConnWriter& writer, const std::atomic<bool>& open, int32_t id,
                                    std::span<const uint8_t> body) {
    std::lock_guard guard(writer.lock);
    // Checked after taking the lock, since the flag may change while waiting for it. A closed flag
    // returns success, so the caller cannot tell a skipped packet from a sent one.
    if (!open.load()) return {};
    return send_locked(writer, id, body);
}

Result<void> conn_read_exact_decrypt(Connection& connection, std::span<uint8_t> destination) {
    size_t done = 0;
    while (done < destination.size()) {
        std::span<uint8_t> chunk;
        // Buffered bytes are used up before the socket is read again, which keeps the stream in
        // order. With 100 bytes buffered and 10000 wanted, the first pass copies 100; the 9900
        // missing then exceed the buffer's 8192 and are received directly.
        if (connection.position == connection.filled) {
            const size_t missing = destination.size() - done;
            if (missing >= connection.buffer.size()) {
                // A large body goes straight to its destination, skipping the copy.
                size_t got = TRY(receive_some(connection, destination.subspan(done)));
                if (got == 0) return unexpected_eof();
                chunk = destination.subspan(done, got);
            } else {
                size_t got = TRY(receive_some(connection, connection.buffer));
                if (got == 0) return unexpected_eof();
                connection.position = 0;
                connection.filled = got;
            }
        }
        // Still empty unless the bytes were received directly, so this serves both old and freshly
        // refilled buffer contents.
        if (chunk.empty()) {
            const size_t take =
                std::min(connection.filled - connection.position, destination.size() - done);
            std::memcpy(destination.data() + done, connection.buffer.data() + connection.position, take);
            connection.position += take;
            chunk = destination.subspan(done, take);
        }
        // Only the bytes handed out are decrypted; the rest of the buffer stays as received. A
        // cipher switched on between frames therefore also applies to bytes that were already
        // buffered.
        if (connection.read_cipher) aes_cfb8_decrypt(*connection.read_cipher, chunk);
        done += chunk.size();
    }
    return {};
}

Result<ReceivedPacket> conn_unpack_frame(std::vector<uint8_t> frame, FrameCompression compression) {
    PacketReader reader = packet_reader(frame);
    std::vector<uint8_t> inflated;
    // Tracks which vector the reader points into, since the offset and the move at the end must
    // use that same one.
    std::vector<uint8_t>* source = &frame;
    if (compression == FrameCompression::On) {
        const int32_t data_length = TRY(packet_read_varint(reader));
        if (data_length != 0) {
            // Checked before inflating, because this size comes from the peer and may be negative
            // or huge.
            if (data_length < 1 || data_length > static_cast<int32_t>(kMaxFrameLength))
                return invalid_data("gecomprimeerd pakket is te groot");
            auto result = zlib_decompress(std::span<const uint8_t>(reader.position, reader.remaining),
                                          static_cast<size_t>(data_length));
            if (!result.ok()) return invalid_data_error(std::move(result).error().message);
            inflated = std::move(result).value();
            if (inflated.size() != static_cast<size_t>(data_length))
                return io_error_invalid_data("gecomprimeerd pakket heeft de verkeerde lengte");
            reader = packet_reader(inflated);
            source = &inflated;
        }
    }
    ReceivedPacket packet;
    packet.id = TRY(packet_read_varint(reader));
    // The body is the tail of the buffer we already own: shift it down instead of copying.
    const size_t consumed = static_cast<size_t>(reader.position - source->data());
    // For an uncompressed frame 00 05 AA BB, the marker and id take 2 bytes, leaving AA BB as the
    // body.
    source->erase(source->begin(), source->begin() + static_cast<std::ptrdiff_t>(consumed));
    packet.body = std::move(*source);
    return packet;
}

Result<ReceivedPacket> conn_read_packet(Connection& connection) {
    const uint32_t length = TRY(read_frame_length(connection));
    // Bounds the allocation below, as the prefix can claim almost 4 GiB. Zero is refused because a
    // frame needs at least an id.
    if (length < 1 || length > kMaxFrameLength) return invalid_data("pakket heeft een ongeldige lengte");
    std::vector<uint8_t> frame(length);
    TRY(conn_read_exact_decrypt(connection, frame));
    ReceivedPacket packet = TRY(conn_unpack_frame(
        std::move(frame), connection.compression ? FrameCompression::On : FrameCompression::Off));
    // Reached only after unframing succeeded, so malformed frames are not counted.
    connection.writer->counts.received.fetch_add(1, std::memory_order_relaxed);
    return packet;
}

void conn_set_read_cipher(Connection& connection, std::span<const uint8_t, 16> secret) {
    connection.read_cipher = aes128_expand_key(secret);
}

void conn_enable_read_compression(Connection& connection) { connection.compression = true; }

void conn_enable_write_encryption(ConnWriter& writer, std::span<const uint8_t, 16> secret) {
    AesCfb8 cipher = aes128_expand_key(secret);
    // The key is expanded before locking, so senders wait only for the assignment. The lock puts
    // the switch between two frames, never inside one.
    std::lock_guard guard(writer.lock);
    writer.cipher = cipher;
}

void conn_enable_write_compression(ConnWriter& writer) {
    std::lock_guard guard(writer.lock);
    writer.compression = true;
}

void conn_shutdown(ConnWriter& writer, std::atomic<bool>& in_play) {
    // Cleared before locking, so a conn_send_packet_while still waiting for the lock sends
    // nothing. A frame already being written finishes first, because the shutdown needs the same
    // lock.
    in_play.store(false);
    std::lock_guard guard(writer.lock);
    (void)socket_shutdown(writer.socket, ShutdownDirection::Both);
}
