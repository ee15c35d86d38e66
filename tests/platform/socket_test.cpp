// The socket layer over loopback: resolving literals, trying addresses in turn,
// duplicated handles, time-outs and shutdown as errors rather than hangs, and writes
// to a vanished peer as errors rather than SIGPIPE.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/os_error.h"
#include "platform/socket.h"

using namespace std::chrono_literals;

namespace {

struct Pair {
    Socket client;
    Socket server;
};

Pair connected_pair() {
    Socket listener = MUST(socket_listen_loopback(0));
    uint16_t port = MUST(socket_local_port(listener));
    Pair pair{MUST(socket_connect_host("127.0.0.1", port, 5000ms)), Socket()};
    pair.server = MUST(socket_accept(listener));
    return pair;
}

std::vector<uint8_t> receive_exactly(Socket& socket, size_t count) {
    std::vector<uint8_t> out(count);
    size_t filled = 0;
    while (filled < count) {
        size_t got = MUST(socket_receive(socket, std::span(out).subspan(filled)));
        if (got == 0) break;
        filled += got;
    }
    out.resize(filled);
    return out;
}

}  // namespace

TEST(SocketTest, ResolvesLiteralsWithoutTheNetwork) {
    auto v4 = MUST(socket_resolve("127.0.0.1", 25565));
    ASSERT_EQ(v4.size(), 1u);
    EXPECT_EQ(v4[0].family, AddressFamily::V4);
    EXPECT_EQ(v4[0].port, 25565);
    EXPECT_EQ((std::vector<uint8_t>(v4[0].bytes.begin(), v4[0].bytes.begin() + 4)),
              (std::vector<uint8_t>{127, 0, 0, 1}));

    auto v6 = MUST(socket_resolve("::1", 80));
    ASSERT_EQ(v6.size(), 1u);
    EXPECT_EQ(v6[0].family, AddressFamily::V6);
    EXPECT_EQ(v6[0].bytes[15], 1);

    EXPECT_FALSE(MUST(socket_resolve("localhost", 1)).empty());
}

TEST(SocketTest, ConnectTriesEachAddressUntilOneAnswers) {
    Socket listener = MUST(socket_listen_loopback(0));
    uint16_t live = MUST(socket_local_port(listener));
    Socket refusing = MUST(socket_bind_loopback(0));
    SocketAddress dead_address = MUST(socket_resolve("127.0.0.1", MUST(socket_local_port(refusing))))[0];
    SocketAddress live_address = MUST(socket_resolve("127.0.0.1", live))[0];

    const SocketAddress dead_then_live[] = {dead_address, live_address};
    auto socket = socket_connect_any(dead_then_live, 5000ms);
    ASSERT_TRUE(socket.ok()) << socket.error().message;
    Socket accepted = MUST(socket_accept(listener));

    const SocketAddress all_dead[] = {dead_address, dead_address};
    auto refused = socket_connect_any(all_dead, 5000ms);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, ErrorKind::Other);
    EXPECT_NE(refused.error().message.find(" (os error "), std::string::npos) << refused.error().message;
}

TEST(SocketTest, BytesTravelBothWaysWithOptionsSet) {
    Pair pair = connected_pair();
    ASSERT_TRUE(socket_set_nodelay(pair.client).ok());
    ASSERT_TRUE(socket_set_send_timeout(pair.client, 10000ms).ok());
    ASSERT_TRUE(socket_set_receive_timeout(pair.client, 30000ms).ok());
    std::vector<uint8_t> big(3 << 20);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
    // More than the socket buffers hold: the write only finishes while the peer reads.
    std::thread writer([&] { ASSERT_TRUE(socket_send_all(pair.client, big).ok()); });
    EXPECT_TRUE(receive_exactly(pair.server, big.size()) == big);
    writer.join();

    const std::vector<uint8_t> reply{9, 8, 7};
    ASSERT_TRUE(socket_send_all(pair.server, reply).ok());
    EXPECT_EQ(receive_exactly(pair.client, 3), reply);
}

TEST(SocketTest, DuplicateSharesTheConnectionUntilBothClose) {
    Pair pair = connected_pair();
    Socket second = MUST(socket_duplicate(pair.client));
    const std::vector<uint8_t> one{1}, two{2};
    ASSERT_TRUE(socket_send_all(pair.client, one).ok());
    ASSERT_TRUE(socket_send_all(second, two).ok());
    EXPECT_EQ(receive_exactly(pair.server, 2), (std::vector<uint8_t>{1, 2}));

    socket_close(pair.client);
    ASSERT_TRUE(socket_send_all(second, one).ok());  // still connected through the duplicate
    EXPECT_EQ(receive_exactly(pair.server, 1), one);
    socket_close(second);
    EXPECT_TRUE(receive_exactly(pair.server, 1).empty());  // now the peer sees the end
}

TEST(SocketTest, ReceiveTimeOutIsAnErrorThatNamesTheTimeOut) {
    Pair pair = connected_pair();
    ASSERT_TRUE(socket_set_receive_timeout(pair.client, 20ms).ok());
    uint8_t byte;
    auto got = socket_receive(pair.client, std::span(&byte, 1));
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.error().message.find(" (os error "), std::string::npos) << got.error().message;
#if !ZARN_TEST_ON_WINDOWS
    // Not the "try again" that Linux reports for it: Winsock names the time-out itself.
    EXPECT_EQ(got.error().message, os_error_text(ETIMEDOUT));
#endif
}

TEST(SocketTest, ShutdownEndsReadsOnEveryHandle) {
    Pair pair = connected_pair();
    Socket reader = MUST(socket_duplicate(pair.client));
    std::promise<void> reading;
    std::future<void> read_starts = reading.get_future();
    std::thread blocked([&] {
        uint8_t byte;
        reading.set_value();
        // A read blocked on the other handle returns the end, not an error or a hang.
        EXPECT_EQ(MUST(socket_receive(reader, std::span(&byte, 1))), 0u);
    });
    // Mostly the read waits by now: Winsock, unlike Linux, left a waiting read waiting
    // until the peer closed, which here is never. A read that starts after the
    // shutdown sees it at once on both systems.
    read_starts.wait();
    ASSERT_TRUE(socket_shutdown(pair.client, ShutdownDirection::Both).ok());
    blocked.join();
    EXPECT_TRUE(receive_exactly(pair.server, 1).empty());
}

TEST(SocketTest, WritingToAVanishedPeerFailsWithoutSigpipe) {
    Pair pair = connected_pair();
    socket_close(pair.server);
    // The first writes may still be accepted locally; the reset makes a later one fail.
    const std::vector<uint8_t> chunk(64 * 1024, 0x55);
    bool failed = false;
    for (int i = 0; i < 1000 && !failed; ++i) failed = !socket_send_all(pair.client, chunk).ok();
    EXPECT_TRUE(failed);
}

TEST(SocketTest, ListenerOnLoopbackGetsAPortAndAcceptsMany) {
    Socket listener = MUST(socket_listen_loopback(0));
    uint16_t port = MUST(socket_local_port(listener));
    EXPECT_NE(port, 0);
    for (int i = 0; i < 3; ++i) {
        Socket client = MUST(socket_connect_host("127.0.0.1", port, 5000ms));
        Socket server = MUST(socket_accept(listener));
        EXPECT_EQ(MUST(socket_local_port(server)), port);
    }
    EXPECT_FALSE(socket_listen_loopback(port).ok());  // the port is taken
}

// A port freed again is anyone's: a program beside this one may listen there, and a
// connection meant to be refused then succeeds. A bound port that never listens stays
// refusing for as long as it is held.
TEST(SocketTest, ABoundPortRefusesConnectionsAndNobodyElseTakesIt) {
    Socket bound = MUST(socket_bind_loopback(0));
    const uint16_t port = MUST(socket_local_port(bound));
    EXPECT_NE(port, 0);
    auto refused = socket_connect_host("127.0.0.1", port, 5000ms);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find(" (os error "), std::string::npos) << refused.error().message;
    EXPECT_FALSE(socket_listen_loopback(port).ok());
    EXPECT_FALSE(socket_bind_loopback(port).ok());
}
