// The connection and its frame: the body writers, the exact frame bytes we send, the
// errors of bad incoming frames (fed as raw bytes through a loopback socket), CFB8 in
// both directions, shutdown, and a whole exchange with an independent Python peer in
// every frame format, with several threads sending at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "foundation/checksum.h"
#include "foundation/inflate.h"
#include "foundation/packet_reader.h"
#include "platform/socket.h"
#include "net/conn.h"
#include "net/packet_buffer.h"
#include "support/test_paths.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A client connection and the raw server end of the same loopback socket.
struct LoopbackPair {
    // Reads and read-side settings go through this object; sends go through its `writer`, which is
    // shared and can be used from other threads.
    Connection client;
    // A bare socket with no framing, so a test decides each byte the client sees and sees each
    // byte the client sent.
    Socket server;
};

// Listens on port 0, which lets the system pick a free port, then asks which one it got.
// Connecting before accepting works on a single thread, because the kernel completes the handshake
// for a listening socket before anyone calls accept.
LoopbackPair make_pair() {
    Socket listener = MUST(socket_listen_loopback(0));
    uint16_t port = MUST(socket_local_port(listener));
    // The server end starts as an empty socket and is filled in below, since there is nothing to
    // accept until the client has connected.
    LoopbackPair pair{MUST(conn_connect("127.0.0.1", port)), Socket()};
    pair.server = MUST(socket_accept(listener));
    return pair;
}

// A failed assertion here marks the test as failed but returns only from this helper, so the
// caller goes on to its next step.
void send_raw(Socket& socket, const Bytes& bytes) { ASSERT_TRUE(socket_send_all(socket, bytes).ok()); }

// Gives the bytes of one VarInt for building wire data by hand. Negative values are passed as
// their unsigned 32-bit form and take five bytes.
Bytes varint(uint32_t value) {
    PacketBuffer buffer;
    packet_write_varint(buffer, value);
    return buffer.bytes;
}

// Joins pieces in order. An inner brace list such as {0x21} becomes a one-byte piece, which lets
// the case tables mix literal bytes with prepared buffers.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A zlib stream of stored blocks, built by hand so these tests do not lean on any
// compressor: header 78 01, blocks of at most 65535 bytes, Adler-32 big-endian.
Bytes zlib_stored(const Bytes& data) {
    // The two header bytes read as one big-endian number must be a multiple of 31: 0x7801 is
    // 30721, which is 31 * 991.
    Bytes out{0x78, 0x01};
    size_t pos = 0;
    // A do-while, so empty input still yields one final block of length zero; a stream without a
    // final block would never end.
    do {
        size_t n = std::min<size_t>(data.size() - pos, 65535);
        bool last = pos + n == data.size();
        // A stored block starts with a final bit and two zero type bits and is then padded to a
        // whole byte, so the header is just 1 or 0.
        out.push_back(last ? 1 : 0);
        // The length goes out low byte first, followed by its one's complement as a check. Five
        // data bytes give 05 00 FA FF.
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(~n));
        out.push_back(static_cast<uint8_t>(~n >> 8));
        out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(pos),
                   data.begin() + static_cast<ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < data.size());
    // Adler-32 starts with a at 1 and b at 0. For the single byte 0x07 both become 8, and the
    // trailer is 00 08 00 08.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // The sum b takes the high half. Unlike the block lengths, the trailer goes out high byte
    // first, hence the shift counting down from 24.
    uint32_t adler = (b << 16) | a;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(adler >> shift));
    return out;
}

// A zlib stream for `count` copies of `fill` after one `first` byte, made of fixed-
// Huffman literals and length-258 copies at distance 1: the largest packets fit in a
// frame only when compressed, and this keeps the tests free of any compressor.
Bytes zlib_run(uint8_t first, uint8_t fill, size_t count) {
    // `count` must be at least 1: one fill byte is always written as a literal, and the
    // subtraction below would wrap around at zero.
    DeflateBitWriter writer;
    writer.output = {0x78, 0x01};
    deflate_put_bits(writer, 1, 1);  // BFINAL
    deflate_put_bits(writer, 1, 2);  // fixed Huffman codes
    deflate_put_fixed_symbol(writer, first);
    deflate_put_fixed_symbol(writer, fill);
    // The literal just written is one of the `count` copies. It also has to come before the first
    // match, because distance 1 repeats the last byte written, which would otherwise be `first`.
    // For a count of 600 the remaining 599 become two matches and 83 literals.
    size_t left = count - 1;
    for (; left >= 258; left -= 258) {
        deflate_put_fixed_symbol(writer, 285);  // length 258, no extra bits
        deflate_put_bits(writer, 0, 5);         // distance code 0: distance 1
    }
    // Fewer than 258 bytes remain. Writing them as literals avoids the other length codes, some of
    // which carry extra bits.
    for (; left > 0; --left) deflate_put_fixed_symbol(writer, fill);
    // Symbol 256 ends the block. The flush after it fills up the last byte, since the checksum has
    // to start on a byte boundary.
    deflate_put_fixed_symbol(writer, 256);
    deflate_flush_bits(writer);
    // The state after the byte `first`: a is 1 + first, and b, which was 0, becomes equal to a.
    // The loop then adds the fill bytes one at a time.
    uint32_t a = (1 + first) % 65521, b = a;
    for (size_t i = 0; i < count; ++i) {
        a = (a + fill) % 65521;
        b = (b + a) % 65521;
    }
    uint32_t adler = (b << 16) | a;
    for (int shift = 24; shift >= 0; shift -= 8) writer.output.push_back(static_cast<uint8_t>(adler >> shift));
    return writer.output;
}

// A frame as the server sends it: length VarInt, then the payload.
Bytes frame_of(const Bytes& payload) { return concat({varint(static_cast<uint32_t>(payload.size())), payload}); }

}  // namespace

// Compares each writer with bytes worked out by hand, so an error shared by writer and reader
// cannot hide here as it could in a round trip.
TEST(PacketBufferTest, WritersAppendBigEndianAndVarInts) {
    // The writers are lambdas without captures, which convert to plain function pointers.
    struct Case {
        const char* name;
        void (*write)(PacketBuffer&);
        Bytes expected;
    };
    // VarInts carry seven bits per byte, lowest group first, with the top bit saying that more
    // follows: 777 is 6 * 128 + 9, so 0x89 then 0x06. For -1 the fifth byte is 0x0F, as only four
    // of the 32 bits are left for it.
    const Case cases[] = {
        {"varint 0", [](PacketBuffer& b) { packet_write_varint(b, 0); }, {0x00}},
        {"varint 127", [](PacketBuffer& b) { packet_write_varint(b, 127); }, {0x7F}},
        {"varint 128", [](PacketBuffer& b) { packet_write_varint(b, 128); }, {0x80, 0x01}},
        {"varint 777", [](PacketBuffer& b) { packet_write_varint(b, 777); }, {0x89, 0x06}},
        {"varint max i32", [](PacketBuffer& b) { packet_write_varint(b, 0x7FFFFFFF); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0x07}},
        {"varint -1", [](PacketBuffer& b) { packet_write_varint(b, static_cast<uint32_t>(-1)); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"i32", [](PacketBuffer& b) { packet_write_i32(b, -2); }, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"i64", [](PacketBuffer& b) { packet_write_i64(b, 0x0102030405060708); },
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"u16", [](PacketBuffer& b) { packet_write_u16(b, 25565); }, {0x63, 0xDD}},
        {"f32", [](PacketBuffer& b) { packet_write_f32(b, 1.5f); }, {0x3F, 0xC0, 0x00, 0x00}},
        {"f64", [](PacketBuffer& b) { packet_write_f64(b, -2.0); }, {0xC0, 0, 0, 0, 0, 0, 0, 0}},
        {"bool and u8", [](PacketBuffer& b) { packet_write_bool(b, true); packet_write_bool(b, false); packet_write_u8(b, 0xAB); },
         {1, 0, 0xAB}},
        {"string UTF-8 byte length", [](PacketBuffer& b) { packet_write_string(b, "h\xC3\xA9"); },
         {0x03, 'h', 0xC3, 0xA9}},
        {"uuid", [](PacketBuffer& b) { packet_write_uuid(b, Uuid{0x0011223344556677, 0x8899AABBCCDDEEFF}); },
         {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}},
    };
    // The buffer is new for each case, because the writers append to what is already there.
    for (const Case& c : cases) {
        PacketBuffer buffer;
        c.write(buffer);
        EXPECT_EQ(buffer.bytes, c.expected) << c.name;
    }
}

TEST(PacketBufferTest, ReaderReadsBackWhatWritersWrote) {
    PacketBuffer buffer;
    const std::string long_text(300, 'x');  // length takes a two-byte VarInt
    packet_write_string(buffer, long_text);
    // The smallest 32-bit value, written as a subtraction because 2147483648 on its own does not
    // fit an int.
    packet_write_varint(buffer, static_cast<uint32_t>(-2147483647 - 1));
    packet_write_f64(buffer, 0.1);
    packet_write_f32(buffer, -0.0f);
    PacketReader reader = packet_reader(buffer.bytes);
    // The limit passed is exactly the length of the text, so this also shows that the bound is
    // inclusive.
    EXPECT_EQ(MUST(packet_read_string(reader, 300)), long_text);
    EXPECT_EQ(MUST(packet_read_varint(reader)), -2147483647 - 1);
    EXPECT_EQ(MUST(packet_read_f64(reader)), 0.1);
    float negative_zero = MUST(packet_read_f32(reader));
    // Negative zero compares equal to zero, so only the sign bit tells whether it survived the
    // trip.
    EXPECT_TRUE(negative_zero == 0.0f && std::signbit(negative_zero));
    // Nothing left over means that each reader took exactly as many bytes as its writer produced.
    EXPECT_EQ(reader.remaining, 0u);
}

// Fixes the frame layout byte by byte. The length counts everything after itself: the id, the body
// and, with compression on, the data length in front of the id. That data length is 0 in these
// cases, so even then the payload goes out as it is.
TEST(ConnFrameTest, OutgoingFrameBytes) {
    struct Case {
        FrameCompression compression;
        int32_t id;
        size_t body_size;
        Bytes expected_start;
        size_t expected_size;
    };
    // The 201 payload bytes are 128 + 73, giving 0xC9 0x01; with compression on there is one byte
    // more, hence 0xCA. The last case has 127 payload bytes, the most that a one-byte length can
    // express.
    const Case cases[] = {
        {FrameCompression::Off, 3, 0, {0x01, 0x03}, 2},
        {FrameCompression::On, 3, 0, {0x02, 0x00, 0x03}, 3},
        // 201 payload bytes need a two-byte length.
        {FrameCompression::Off, 5, 200, {0xC9, 0x01, 0x05}, 203},
        {FrameCompression::On, 5, 200, {0xCA, 0x01, 0x00, 0x05}, 204},
        {FrameCompression::Off, 0x7F, 126, {0x7F, 0x7F}, 128},
    };
    for (const Case& c : cases) {
        Bytes body(c.body_size, 0xEE);
        Bytes frame = conn_build_frame(c.compression, c.id, body);
        // The size has to hold before the next check, which reads as many frame bytes as
        // `expected_start` has.
        ASSERT_EQ(frame.size(), c.expected_size) << c.id << "/" << c.body_size;
        EXPECT_TRUE(std::equal(c.expected_start.begin(), c.expected_start.end(), frame.begin()));
        EXPECT_TRUE(std::all_of(frame.begin() + static_cast<ptrdiff_t>(c.expected_start.size()),
                                frame.end(), [](uint8_t b) { return b == 0xEE; }));
    }
}

TEST(ConnFrameTest, SentFramesReachTheSocketAsBuilt) {
    LoopbackPair pair = make_pair();
    // The reference points into the connection's shared writer and is valid as long as `pair`
    // lives.
    ConnWriter& writer = *pair.client.writer;
    Bytes body(200, 0x11);
    ASSERT_TRUE(conn_send_packet(writer, 5, body).ok());
    // Switched between two sends: the first frame must keep the plain layout and only the second
    // gets a data length.
    conn_enable_write_compression(writer);
    ASSERT_TRUE(conn_send_packet(writer, 3, {}).ok());
    // Each connection counts its own packets from zero.
    EXPECT_EQ(writer.counts.sent.load(), 2u);
    EXPECT_EQ(writer.counts.received.load(), 0u);

    // The second frame is spelled out as bytes instead of built by the function under test.
    Bytes expected = concat({conn_build_frame(FrameCompression::Off, 5, body), {0x02, 0x00, 0x03}});
    Bytes got(expected.size());
    size_t filled = 0;
    // TCP keeps no message boundaries, so the bytes may arrive in several pieces. A receive of 0
    // means the peer has closed; the assertion then stops the loop, which would otherwise never
    // end.
    while (filled < got.size()) {
        size_t n = MUST(socket_receive(pair.server, std::span(got).subspan(filled)));
        ASSERT_GT(n, 0u);
        filled += n;
    }
    EXPECT_EQ(got, expected);
}

TEST(ConnReadTest, GoodFramesInEveryFormat) {
    const Bytes body{0xDE, 0xAD, 0xBE, 0xEF};
    const Bytes big_body(kMaxFrameLength - 1, 0x5A);  // with its id: exactly the largest frame
    struct Case {
        const char* name;
        FrameCompression compression;
        Bytes wire;
        int32_t id;
        // A pointer, so the table does not copy the very large body. It refers to the two locals
        // above, which outlive the cases.
        const Bytes* body;
    };
    // The data length counts the inflated id and body together: 5 is one id byte plus four body
    // bytes. The two largest cases sit exactly on the limit and must still be accepted.
    const Case cases[] = {
        {"plain", FrameCompression::Off, frame_of(concat({{0x21}, body})), 0x21, &body},
        {"two-byte id", FrameCompression::Off, frame_of(concat({varint(300), body})), 300, &body},
        {"negative id", FrameCompression::Off, frame_of(concat({varint(static_cast<uint32_t>(-1)), body})), -1, &body},
        {"data length 0 is unchanged", FrameCompression::On, frame_of(concat({{0x00, 0x21}, body})), 0x21, &body},
        {"inflated", FrameCompression::On,
         frame_of(concat({varint(5), zlib_stored(concat({{0x21}, body}))})), 0x21, &body},
        {"largest frame", FrameCompression::Off, frame_of(concat({{0x22}, big_body})), 0x22, &big_body},
        {"largest inflated size", FrameCompression::On,
         frame_of(concat({varint(kMaxFrameLength), zlib_run(0x22, 0x5A, big_body.size())})), 0x22, &big_body},
    };
    // Each case gets its own connection, since read compression stays on once enabled and the
    // counter is expected to be 1.
    for (const Case& c : cases) {
        LoopbackPair pair = make_pair();
        if (c.compression == FrameCompression::On) conn_enable_read_compression(pair.client);
        // Send from another thread: the largest frames do not fit in the socket buffers.
        std::thread server([&] { (void)socket_send_all(pair.server, c.wire); });
        auto packet = conn_read_packet(pair.client);
        // Unblocks the sender should the read have stopped early.
        (void)socket_shutdown(pair.client.socket, ShutdownDirection::Both);
        // The join comes before the first assertion. A failing ASSERT returns from the test, and
        // destroying a thread that is still joinable ends the whole program.
        server.join();
        ASSERT_TRUE(packet.ok()) << c.name << ": " << packet.error().message;
        EXPECT_EQ(packet->id, c.id) << c.name;
        // A plain comparison inside EXPECT_TRUE keeps a failure from printing millions of bytes.
        EXPECT_TRUE(packet->body == *c.body) << c.name;
        EXPECT_EQ(pair.client.writer->counts.received.load(), 1u) << c.name;
    }
}

TEST(ConnReadTest, BadFramesFailWithTheirMessage) {
    struct Case {
        const char* name;
        FrameCompression compression;
        Bytes wire;
        // Kind and text are both compared, so changing a message in the connection code means
        // changing it here as well.
        ErrorKind kind;
        const char* message;
    };
    // Each entry breaks one rule. Five 0xFF-style bytes decode to -1 and fail as a length; five
    // bytes that all have the top bit set fail as a VarInt. In the "one byte short" case the data
    // length says 4 while the stream holds only 07 01 02.
    const Case cases[] = {
        {"length 0", FrameCompression::Off, {0x00}, ErrorKind::InvalidData, "pakket heeft een ongeldige lengte"},
        {"length 0x800001", FrameCompression::Off, varint(kMaxFrameLength + 1), ErrorKind::InvalidData,
         "pakket heeft een ongeldige lengte"},
        {"length 0xFFFFFFFF", FrameCompression::Off, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, ErrorKind::InvalidData,
         "pakket heeft een ongeldige lengte"},
        {"length VarInt too long", FrameCompression::Off, {0x80, 0x80, 0x80, 0x80, 0x80}, ErrorKind::InvalidData,
         "VarInt is te lang"},
        {"id VarInt cut short", FrameCompression::Off, {0x01, 0x80}, ErrorKind::UnexpectedEof,
         "failed to fill whole buffer"},
        {"data length 0x800001", FrameCompression::On, frame_of(concat({varint(kMaxFrameLength + 1), {0x78}})),
         ErrorKind::InvalidData, "gecomprimeerd pakket is te groot"},
        {"negative data length", FrameCompression::On,
         frame_of(concat({varint(static_cast<uint32_t>(-5)), {0x78}})), ErrorKind::InvalidData,
         "gecomprimeerd pakket is te groot"},
        {"inflates one byte short", FrameCompression::On,
         frame_of(concat({varint(4), zlib_stored({0x07, 1, 2})})), ErrorKind::InvalidData,
         "gecomprimeerd pakket heeft de verkeerde lengte"},
        {"data length VarInt cut short", FrameCompression::On, frame_of({0x80}), ErrorKind::UnexpectedEof,
         "failed to fill whole buffer"},
        {"id cut short after data length 0", FrameCompression::On, frame_of({0x00}), ErrorKind::UnexpectedEof,
         "failed to fill whole buffer"},
    };
    for (const Case& c : cases) {
        LoopbackPair pair = make_pair();
        const bool compressed = c.compression == FrameCompression::On;
        if (compressed) conn_enable_read_compression(pair.client);
        // A good frame follows: reading it shows exactly the bad frame (or, for a bad
        // length, only the length) was consumed, and no body was read.
        const Bytes good = compressed ? frame_of({0x00, 0x07, 0x01}) : frame_of({0x07, 0x01});
        // Bad and good bytes go out together, so they wait in one stream and any wrong count of
        // consumed bytes shows in the second read.
        send_raw(pair.server, concat({c.wire, good}));
        auto packet = conn_read_packet(pair.client);
        ASSERT_FALSE(packet.ok()) << c.name;
        EXPECT_EQ(packet.error().kind, c.kind) << c.name;
        EXPECT_EQ(packet.error().message, c.message) << c.name;
        EXPECT_EQ(pair.client.writer->counts.received.load(), 0u) << c.name;  // only whole packets count
        // The second read also shows that these errors leave the connection usable: the reader
        // stands at the start of the next frame.
        auto next = conn_read_packet(pair.client);
        ASSERT_TRUE(next.ok()) << c.name << ": " << next.error().message;
        EXPECT_EQ(next->id, 0x07) << c.name;
        EXPECT_EQ(next->body, Bytes{0x01}) << c.name;
    }
}

TEST(ConnReadTest, DamagedZlibBecomesInvalidData) {
    LoopbackPair pair = make_pair();
    conn_enable_read_compression(pair.client);
    // The data length sent below, 4, matches these four bytes, so the checksum is the only thing
    // wrong with the frame.
    Bytes stream = zlib_stored({0x07, 1, 2, 3});
    stream.back() ^= 1;  // Adler-32 no longer matches
    send_raw(pair.server, frame_of(concat({varint(4), stream})));
    auto packet = conn_read_packet(pair.client);
    // The fuzz build compares no checksum, so there the damaged trailer goes through.
    if (!kChecksumsVerified) {
        EXPECT_TRUE(packet.ok());
        return;
    }
    ASSERT_FALSE(packet.ok());
    EXPECT_EQ(packet.error().kind, ErrorKind::InvalidData);
    // Only the presence of a message is required here; its text is not fixed.
    EXPECT_FALSE(packet.error().message.empty());
}

TEST(ConnReadTest, PeerClosingMidFrameOrBetweenFramesIsEndOfInput) {
    // The 0x85 has its top bit set and so promises another length byte. The last case announces
    // 0x10, or 16, bytes and delivers three.
    const Bytes cases[] = {
        {},                          // between frames
        {0x85},                      // inside the length
        {0x10, 0x01, 0x02, 0x03},    // inside the body
    };
    for (const Bytes& partial : cases) {
        LoopbackPair pair = make_pair();
        // A whole frame goes first: it must still be readable although the peer has closed by
        // then.
        send_raw(pair.server, concat({frame_of({0x01}), partial}));
        socket_close(pair.server);
        ASSERT_TRUE(conn_read_packet(pair.client).ok());
        auto packet = conn_read_packet(pair.client);
        ASSERT_FALSE(packet.ok());
        EXPECT_EQ(packet.error().kind, ErrorKind::UnexpectedEof);
        // Kind and text are the same for all three cases, so a caller cannot tell a close between
        // frames from one inside a frame by this error.
        EXPECT_EQ(packet.error().message, "failed to fill whole buffer");
    }
}

TEST(ConnCipherTest, BothDirectionsAgreeAndEndInTheSameState) {
    Socket listener = MUST(socket_listen_loopback(0));
    // As in make_pair, the client connects first and the accept picks it up. Both ends are full
    // connections here, because each has to encrypt and decrypt.
    Connection client = MUST(conn_connect("127.0.0.1", MUST(socket_local_port(listener))));
    Connection server = MUST(conn_open(MUST(socket_accept(listener))));
    const std::array<uint8_t, 16> secret{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Both directions use the same secret but keep separate cipher states. All four are set before
    // the first packet, since CFB8 depends on the bytes that went before and cannot join a stream
    // halfway.
    conn_enable_write_encryption(*client.writer, secret);
    conn_set_read_cipher(server, secret);
    conn_enable_write_encryption(*server.writer, secret);
    conn_set_read_cipher(client, secret);

    Bytes body(20000);
    // A varying pattern, so that shifted or swapped bytes would show in the comparison.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 13);
    // All three packets are sent before this same thread reads any, so together, about 60 KB, they
    // have to fit in the socket buffers.
    for (int id : {1, 2, 3}) ASSERT_TRUE(conn_send_packet(*client.writer, id, body).ok());
    for (int id : {1, 2, 3}) {
        ReceivedPacket packet = MUST(conn_read_packet(server));
        EXPECT_EQ(packet.id, id);
        EXPECT_TRUE(packet.body == body);
    }
    ASSERT_TRUE(conn_send_packet(*server.writer, 9, {}).ok());
    EXPECT_EQ(MUST(conn_read_packet(client)).id, 9);
    // In CFB8 the register holds the most recent ciphertext bytes. Equal registers mean both ends
    // processed the same ciphertext up to the same point, including all the traffic above.
    EXPECT_EQ(client.writer->cipher->shift_register, server.read_cipher->shift_register);
    EXPECT_EQ(server.writer->cipher->shift_register, client.read_cipher->shift_register);
    // Registers that never moved would be equal too, so this checks that the cipher really ran.
    EXPECT_NE(client.writer->cipher->shift_register, secret);
}

TEST(ConnShutdownTest, EndsTheSessionReadAndLaterSendsFailWithoutSignal) {
    LoopbackPair pair = make_pair();
    std::atomic<bool> in_play{true};
    // An own share of the writer: the main thread shuts down through it while the session thread
    // is using the connection.
    std::shared_ptr<ConnWriter> writer = pair.client.writer;
    // The session thread is blocked in a read when the player leaves.
    std::thread session([&] {
        auto packet = conn_read_packet(pair.client);
        ASSERT_FALSE(packet.ok());
        EXPECT_EQ(packet.error().message, "failed to fill whole buffer");
    });
    // Nothing waits for the thread to reach its read first. Whether the shutdown lands before or
    // during that read, it has to end with the same error.
    conn_shutdown(*writer, in_play);
    session.join();
    EXPECT_FALSE(in_play.load());
    // The peer's view: the connection has ended.
    uint8_t byte;
    // A receive of zero bytes is how a socket reports that the other side has ended its stream.
    EXPECT_EQ(MUST(socket_receive(pair.server, std::span(&byte, 1))), 0u);
    // A send after the shutdown is an error value, never SIGPIPE; shutting down again is harmless.
    const uint64_t sent_before = writer->counts.sent.load();
    EXPECT_FALSE(conn_send_packet(*writer, 1, {}).ok());
    // The counter goes up although the send failed, so it counts attempts and not deliveries.
    EXPECT_EQ(writer->counts.sent.load(), sent_before + 1);
    conn_shutdown(*writer, in_play);
}

TEST(ConnConnectTest, NoServerIsAnErrorNotAHang) {
    // Held, never listening: a port closed again could be taken by a program beside this one.
    Socket refusing = MUST(socket_bind_loopback(0));
    // The port is bound, so no other program can have it, but nothing listens on it and the system
    // refuses the connection.
    auto refused = conn_connect("127.0.0.1", MUST(socket_local_port(refusing)));
    ASSERT_FALSE(refused.ok());
    // The message has to carry the system's error number; the number differs between platforms, so
    // only the text before it is checked.
    EXPECT_NE(refused.error().message.find("(os error"), std::string::npos) << refused.error().message;
}

// The whole exchange against tests/tools/frame_peer.py: a Python server using zlib
// and the `cryptography` package's AES-CFB8. See that file for the script.
struct PeerCase {
    // A negative value leaves compression off. Zero and up turns it on in the client, which looks
    // only at the sign.
    int threshold;
    bool encrypt;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PeerCase. Without it a failure would show the raw bytes of the parameter.
void PrintTo(const PeerCase& c, std::ostream* out) {
    *out << "threshold " << c.threshold << (c.encrypt ? ", encrypted" : "");
}

// Holds no state; it only ties the parameter type to the tests declared with TEST_P.
class ConnPeerTest : public ::testing::TestWithParam<PeerCase> {};

namespace {

// Length and content follow from the thread and sequence number alone. For t = 1 and seq = 2 it
// gives 74 + 11 = 85 bytes, starting with 31 + 2 = 33. The modulo keeps bodies below 3000 bytes,
// and thread 0 starts with an empty one.
Bytes thread_filler(uint32_t t, uint32_t seq) {
    Bytes out((seq * 37 + t * 11) % 3000);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(t * 31 + seq + i);
    return out;
}

// The client side of the peer's script; returns a description of what went wrong.
std::string run_peer_client(uint16_t port) {
    // "localhost": the client must find the peer on 127.0.0.1 even where the
    // resolver names ::1 first.
    auto connected = conn_connect("localhost", port);
    // Failures come back as text instead of assertions, so the caller can still collect the peer's
    // verdict and exit status.
    if (!connected.ok()) return "connect: " + connected.error().message;
    Connection connection = std::move(connected).value();
    ConnWriter& writer = *connection.writer;
    // The peer leads: each packet it sends decides by its id what is answered. Only packet 0x41
    // ends the loop without an error.
    for (;;) {
        auto read = conn_read_packet(connection);
        if (!read.ok()) return "read: " + read.error().message;
        ReceivedPacket packet = std::move(read).value();
        Result<void> sent;
        if (packet.id == 0x01) {
            // The check has to precede the span below, whose fixed size of 16 makes any other
            // length undefined behaviour.
            if (packet.body.size() != 16) return "secret of the wrong size";
            std::span<const uint8_t, 16> secret(packet.body.data(), 16);
            // Both ciphers go on before the answer, so the answer is already encrypted. The span
            // points into the packet's body, which lives until the end of this pass.
            conn_set_read_cipher(connection, secret);
            conn_enable_write_encryption(writer, secret);
            sent = conn_send_packet(writer, 0x01, {});
        } else if (packet.id == 0x03) {
            PacketReader reader = packet_reader(packet.body);
            // The switch happens before the answer goes out, so with compression on the answer
            // already uses the new frame layout.
            if (MUST(packet_read_varint(reader)) >= 0) {
                conn_enable_read_compression(connection);
                conn_enable_write_compression(writer);
            }
            sent = conn_send_packet(writer, 0x03, {});
        } else if (packet.id == 0x40) {
            const uint32_t threads = packet.body.at(0);
            // The count is two bytes, high byte first: 0x00 0x96 is 150. The `at` calls throw on a
            // body that is too short instead of reading past it.
            const uint32_t per_thread = (packet.body.at(1) << 8) | packet.body.at(2);
            std::vector<std::thread> senders;
            std::atomic<int> failures{0};
            // All threads send through the one writer, so a frame that got mixed with another
            // would reach the peer damaged.
            for (uint32_t t = 0; t < threads; ++t) {
                // The thread number is captured by value because the loop changes it; the rest is
                // captured by reference and stays alive until the joins below.
                senders.emplace_back([&, t] {
                    for (uint32_t seq = 0; seq < per_thread; ++seq) {
                        PacketBuffer body;
                        packet_write_u8(body, static_cast<uint8_t>(t));
                        packet_write_i32(body, static_cast<int32_t>(seq));
                        packet_write_bytes(body, thread_filler(t, seq));
                        if (!conn_send_packet(writer, static_cast<int32_t>(0x60 + t), body.bytes).ok()) ++failures;
                    }
                });
            }
            // Joining first makes the failure count final and lets 0x42 go out only after every
            // threaded packet.
            for (std::thread& sender : senders) sender.join();
            if (failures.load() != 0) return "a threaded send failed";
            sent = conn_send_packet(writer, 0x42, {});
        } else if (packet.id == 0x41) {
            if (!conn_send_packet(writer, 0x41, {}).ok()) return "send of the last answer failed";
            // After the last answer the peer must close. Another packet, or any error other than
            // the end of input, counts as a failure.
            auto end = conn_read_packet(connection);
            if (end.ok()) return "a packet after the end";
            if (end.error().kind != ErrorKind::UnexpectedEof) return "end: " + end.error().message;
            return "";
        } else if (packet.id >= 0 && packet.id < 128) {
            sent = conn_send_packet(writer, packet.id, packet.body);
        } else {
            PacketBuffer echo;
            // An id outside 0 to 127 is returned as a fixed four-byte number in the body of packet
            // 0x7E, which shows the peer how it was decoded, negative ids included.
            packet_write_i32(echo, packet.id);
            packet_write_bytes(echo, packet.body);
            sent = conn_send_packet(writer, 0x7E, echo.bytes);
        }
        // The one check for all branches that left their answer's result in `sent`.
        if (!sent.ok()) return "send: " + sent.error().message;
    }
}

}  // namespace

TEST_P(ConnPeerTest, ExchangesFramesWithAnIndependentPeer) {
    const PeerCase c = GetParam();
    // Seed, thread count and packets per thread are fixed, so only the threshold and the
    // encryption differ between runs.
    std::string command = std::string("python3 ") + test_source_dir() +
                          "/tests/tools/frame_peer.py --seed 7 --threads 4 --per-thread 150 --threshold " +
                          std::to_string(c.threshold) + (c.encrypt ? " --encrypt" : "");
    FILE* peer = popen(command.c_str(), "r");
    ASSERT_NE(peer, nullptr);
    char line[512] = {};
    unsigned port = 0;
    ASSERT_NE(fgets(line, sizeof line, peer), nullptr);
    // The peer prints its port as the first line, and the client can connect only once that has
    // been read.
    ASSERT_EQ(sscanf(line, "PORT %u", &port), 1) << line;

    std::string client_failure = run_peer_client(static_cast<uint16_t>(port));
    std::string verdict;
    while (fgets(line, sizeof line, peer)) verdict += line;
    // The output is read to its end before this call, which waits for the peer to exit and returns
    // its status.
    int status = pclose(peer);
    EXPECT_EQ(client_failure, "");
    // A search backwards from position 0 can match only at the start, so the verdict has to begin
    // with OK.
    EXPECT_EQ(verdict.rfind("OK", 0), 0u) << verdict;
    // Four threads with 150 packets each make 600; this changes along with the numbers in the
    // command.
    EXPECT_NE(verdict.find("threaded=600"), std::string::npos) << verdict;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << verdict;
}

// Three thresholds, each with and without encryption.
INSTANTIATE_TEST_SUITE_P(Formats, ConnPeerTest,
                         ::testing::Values(PeerCase{-1, false}, PeerCase{0, false}, PeerCase{256, false},
                                           PeerCase{-1, true}, PeerCase{0, true}, PeerCase{256, true}),
                         [](const ::testing::TestParamInfo<PeerCase>& info) {
                             // Test names may hold only letters, digits and underscores, so -1
                             // needs a word of its own: "Threshold-1" would be rejected.
                             std::string name = info.param.threshold < 0
                                                    ? "Plain"
                                                    : "Threshold" + std::to_string(info.param.threshold);
                             return name + (info.param.encrypt ? "Encrypted" : "");
                         });
