// Many sockets watched by one thread: a non-waiting listener and connection, the wait
// that says which are ready, and a gathered write of several parts.
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "platform/socket_wait.h"

using namespace std::chrono_literals;

namespace {

TEST(SocketWait, ListenerAndConnectionReadyOnlyWhenThereIsSomething) {
    Socket listener = MUST(socket_listen_loopback(0));
    // Without this, asking for a connection while none is queued would block the test.
    ASSERT_TRUE(socket_set_nonblocking(listener, true));
    EXPECT_FALSE(MUST(socket_accept_ready(listener)).has_value());
    // The watch points at the socket, so the socket must outlive it and stay in place.
    SocketWatch watch{&listener};
    EXPECT_EQ(MUST(socket_wait_readable(std::span(&watch, 1), 0ms)), 0u);
    EXPECT_FALSE(watch.ready);

    Socket client = MUST(socket_connect_host("127.0.0.1", MUST(socket_local_port(listener)), 5000ms));
    EXPECT_EQ(MUST(socket_wait_readable(std::span(&watch, 1), 5000ms)), 1u);
    EXPECT_TRUE(watch.ready);
    std::optional<Socket> accepted = MUST(socket_accept_ready(listener));
    ASSERT_TRUE(accepted);
    // One client connected, so the queue is empty again after one accept.
    EXPECT_FALSE(MUST(socket_accept_ready(listener)).has_value());

    ASSERT_TRUE(socket_set_nonblocking(*accepted, true));
    uint8_t buffer[16];
    EXPECT_FALSE(MUST(socket_receive_ready(*accepted, buffer)).has_value());
    // Both are idle now: the listener's queue is drained and no byte has been sent, so a wait of 0
    // ms finds none ready.
    SocketWatch both[2] = {{&listener}, {&*accepted}};
    EXPECT_EQ(MUST(socket_wait_readable(both, 0ms)), 0u);
    const uint8_t hello[] = {'h', 'i'};
    ASSERT_TRUE(socket_send_all(client, hello));
    EXPECT_EQ(MUST(socket_wait_readable(both, 5000ms)), 1u);
    EXPECT_FALSE(both[0].ready);
    EXPECT_TRUE(both[1].ready);
    // Three answers are told apart: no value when nothing has arrived yet, a count when bytes
    // have, and 0 at the end of the stream.
    EXPECT_EQ(MUST(socket_receive_ready(*accepted, buffer)), std::optional<size_t>(2));
    // A closed peer is ready too, and reads as 0.
    socket_close(client);
    EXPECT_EQ(MUST(socket_wait_readable(both, 5000ms)), 1u);
    EXPECT_EQ(MUST(socket_receive_ready(*accepted, buffer)), std::optional<size_t>(0));
}

// Parts of every size, the large one far beyond one write, arrive whole and in order.
TEST(SocketWait, GatheredWriteSendsEveryPartInOrder) {
    Socket listener = MUST(socket_listen_loopback(0));
    Socket client = MUST(socket_connect_host("127.0.0.1", MUST(socket_local_port(listener)), 5000ms));
    Socket server = MUST(socket_accept(listener));
    // The sizes cover a small part, an empty one in the middle, 3 MiB and a single byte.
    std::vector<std::vector<uint8_t>> parts = {std::vector<uint8_t>(300), {}, std::vector<uint8_t>(3 << 20),
                                               std::vector<uint8_t>(1)};
    // The counter runs on across the parts and wraps at 256: the first 300 bytes end at 43, so the
    // large part begins at 44. Swapped or missing parts would break the sequence.
    uint8_t next = 0;
    for (auto& part : parts) {
        for (uint8_t& b : part) b = next++;
    }
    // The write needs its own thread, as it can finish only while the client reads. Closing the
    // server afterwards is what ends the read loop.
    std::thread writer([&] {
        std::vector<std::span<const uint8_t>> spans(parts.begin(), parts.end());
        EXPECT_TRUE(socket_send_all_parts(server, spans));
        socket_close(server);
    });
    std::vector<uint8_t> got;
    uint8_t buffer[65536];
    for (;;) {
        const size_t n = MUST(socket_receive(client, buffer));
        if (n == 0) break;
        got.insert(got.end(), buffer, buffer + n);
    }
    // The spans look into parts, so the writer has to finish before parts goes away.
    writer.join();
    std::vector<uint8_t> want;
    for (const auto& part : parts) want.insert(want.end(), part.begin(), part.end());
    // Comparing to a bool keeps a failure from printing millions of bytes; the two sizes are shown
    // instead.
    EXPECT_TRUE(got == want) << got.size() << " bytes of " << want.size();
}

}  // namespace
