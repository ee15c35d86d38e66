// The TCP connection to a game server and its packet frame: connecting with
// time-outs, framing serverbound packets, reading and unframing clientbound ones, the
// zlib-compressed frame format and AES-128-CFB8 on both directions once the login
// switches it on.
//
// A connection has two halves. The reader half (`Connection`) belongs to the one
// thread that runs the session. The writer half (`ConnWriter`) is shared by every
// thread that sends and keeps all of its state under one lock, held for a whole
// frame, so frames of different threads never interleave and the cipher stream stays
// in frame order. Each half has its own handle of the one socket.
//
// What we send is never compressed: with compression on, a frame only carries the
// "not compressed" marker, whatever threshold the server announced.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/crypto.h"
#include "base/error.h"
#include "platform/socket.h"
#include "net/packet_buffer.h"

inline constexpr uint32_t kMaxFrameLength = 0x800000;
inline constexpr size_t kConnReadBufferSize = 8192;
inline constexpr std::chrono::milliseconds kConnConnectTimeout{10000};
inline constexpr std::chrono::milliseconds kConnSendTimeout{10000};
inline constexpr std::chrono::milliseconds kConnReceiveTimeout{30000};
// How long a failed send may still wait for frames the server sent before it left.
inline constexpr std::chrono::milliseconds kConnDrainTime{500};
// Login plus configuration, as a whole: a server trickling its bytes, each within the
// read time-out, must not hold a join forever.
inline constexpr std::chrono::milliseconds kSessionSetupDeadline{30000};

// How many packets the connection has sent and received, for the packet-rate
// display: readable from any thread, only ever incremented. A send counts before the
// write, failed writes included, so the display shows attempts.
struct PacketCounts {
    std::atomic<uint64_t> sent{0};
    std::atomic<uint64_t> received{0};
};

// Shared by reference counting; `lock` guards every other field but the counts.
struct ConnWriter {
    std::mutex lock;
    std::optional<AesCfb8> cipher;
    Socket socket;
    bool compression = false;
    // Kept in the shared half so whoever holds the writer can read the reader's
    // count as well.
    PacketCounts counts;
    // Set once a write has failed: the reader then looks for a farewell already sent.
    std::atomic<bool> send_failed{false};
};

// A time by which a whole exchange must be over, whatever each read's own time-out.
struct ConnDeadline {
    std::chrono::steady_clock::time_point at;
    std::chrono::milliseconds length{0};  // for the message
};

// The reader half: owned by the session thread, never shared.
struct Connection {
    std::optional<AesCfb8> read_cipher;
    Socket socket;                // a duplicate of the writer's handle
    std::vector<uint8_t> buffer;  // kConnReadBufferSize bytes, still encrypted
    size_t position = 0;          // next unread byte of `buffer`
    size_t filled = 0;            // bytes of `buffer` that hold data
    bool compression = false;
    std::shared_ptr<ConnWriter> writer;
    // While set, a read that would end after it fails with conn_deadline_error.
    std::optional<ConnDeadline> deadline;
};

struct ReceivedPacket {
    int32_t id = 0;
    std::vector<uint8_t> body;  // every byte after the id
};

enum class FrameCompression { Off, On };

// Resolves the host and connects (10 s per address), then sets up as conn_open does.
Result<Connection> conn_connect(std::string_view host, uint16_t port);

// Turns a connected socket into a connection: TCP_NODELAY, a 10 s send time-out, a
// 30 s receive time-out, and a second handle for the reader. Plain and uncompressed.
// Local peers (and tests) use it on accepted sockets.
Result<Connection> conn_open(Socket socket);

// Frames, encrypts when on, and writes one packet. Callable from any thread. The id
// goes out as one byte: every id we send is below 128.
Result<void> conn_send_packet(ConnWriter& writer, int32_t id, std::span<const uint8_t> body);
// The same, only while `open` holds, read under the writer's lock; else nothing is sent.
// The session clears the play flag before it sends the packet that ends play, so a play
// packet that read the flag first goes out before that packet, never after it.
Result<void> conn_send_packet_while(ConnWriter& writer, const std::atomic<bool>& open, int32_t id,
                                    std::span<const uint8_t> body);

// Blocks until one whole frame has arrived and returns its packet. Session thread only.
Result<ReceivedPacket> conn_read_packet(Connection& connection);

// Fills all of `destination` from the socket, decrypting when the read cipher is on.
// The peer closing first is "failed to fill whole buffer".
Result<void> conn_read_exact_decrypt(Connection& connection, std::span<uint8_t> destination);

// "time-out: de server antwoordde niet binnen 10 s" (milliseconds below a second).
Error conn_deadline_error(std::chrono::milliseconds length);

// Every read from now on must end within `length`.
void conn_set_deadline(Connection& connection, std::chrono::milliseconds length);

// After a failed send: reads the frames the server had already sent (waiting at most
// kConnDrainTime for the rest of them) and returns the first with `disconnect_id`, or
// nothing when the input ends, breaks or runs out of time first.
std::optional<ReceivedPacket> conn_find_sent_disconnect(Connection& connection, int32_t disconnect_id);

// From now on every byte read is decrypted. Session thread only.
void conn_set_read_cipher(Connection& connection, std::span<const uint8_t, 16> secret);
// From now on every frame read is in the compressed format. Session thread only.
void conn_enable_read_compression(Connection& connection);
// From now on every frame written is encrypted.
void conn_enable_write_encryption(ConnWriter& writer, std::span<const uint8_t, 16> secret);
// From now on every frame written carries the "not compressed" marker.
void conn_enable_write_compression(ConnWriter& writer);

// The player leaves: clears `in_play`, then shuts the socket down in both directions
// under the writer lock, so the session thread's next read fails and it ends. A
// failing shutdown is ignored.
void conn_shutdown(ConnWriter& writer, std::atomic<bool>& in_play);

// The frame as it goes out before encryption: VarInt payload length, the marker byte
// 0x00 when compression is on, the id byte and the body.
std::vector<uint8_t> conn_build_frame(FrameCompression compression, int32_t id,
                                      std::span<const uint8_t> body);

// Unframes one frame's bytes (without its length prefix): the compressed format's
// data length and inflation when on, then the packet id.
Result<ReceivedPacket> conn_unpack_frame(std::vector<uint8_t> frame, FrameCompression compression);
