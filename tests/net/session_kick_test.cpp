// A server that sends a keep-alive and its disconnect in one write and closes at once:
// the client's answer to the keep-alive then meets a reset connection, and the user
// must still read the server's reason, not the broken write. The server end is our own
// Connection in the same thread; it has left before the client reads a byte, and it
// never reads what the client sent, so closing it resets the connection every time.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/session.h"
#include "net/session_config.h"
#include "support/loopback_connections.h"
#include "support/platform_skip.h"

namespace {
namespace session_kick_test {

using Bytes = std::vector<uint8_t>;

constexpr int kRuns = 100;

struct Pair {
    Connection client;
    std::optional<Connection> server;
};

Pair make_pair() {
    LoopbackConnections connections = loopback_connections();
    return Pair{std::move(connections.client), std::move(connections.server)};
}

// The reason as an unnamed NBT string tag.
Bytes reason_nbt(std::string_view text) {
    Bytes out = {0x08, 0x00, static_cast<uint8_t>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// Both frames in one write, then the server's handles close with the client's bytes
// unread, which resets the connection.
void keep_alive_kick_and_close(std::optional<Connection>& server, int32_t keep_alive_id, int32_t disconnect_id) {
    Bytes bytes = conn_build_frame(FrameCompression::Off, keep_alive_id, Bytes(8, 0x2A));
    Bytes kick = conn_build_frame(FrameCompression::Off, disconnect_id, reason_nbt("Je bent eruit gezet"));
    bytes.insert(bytes.end(), kick.begin(), kick.end());
    ASSERT_TRUE(socket_send_all(server->writer->socket, bytes).ok());
    server.reset();
}

struct KickHandler final : SessionHandler {
    std::optional<Connection>* server = nullptr;
    void on_event(SessionEvent) override {
        // The first event comes after the greeting went out: now the server leaves.
        if (*server) keep_alive_kick_and_close(*server, kPlayCbKeepAlive, kPlayCbDisconnect);
    }
    void on_play_start(SessionHandles) override {}
};

TEST(SessionKickTest, ConfigurationReadsTheKickBehindAKeepAliveItCouldNotAnswer) {
    ZARN_SKIP_ON_WINDOWS("a close with unread bytes resets the connection on Linux");
    for (int run = 0; run < kRuns; ++run) {
        Pair pair = make_pair();
        // Bytes the server leaves unread.
        ASSERT_TRUE(conn_send_packet(*pair.client.writer, kConfigSbKnownPacks, Bytes{0}).ok());
        keep_alive_kick_and_close(pair.server, kConfigCbKeepAlive, kConfigCbDisconnect);

        KickHandler handler;
        handler.server = &pair.server;
        std::vector<DimensionType> types;
        ServerBrand brand;
        ConfigurationOutcome outcome = session_configure(pair.client, *pair.client.writer, handler, types, brand);
        ASSERT_EQ(outcome.end, ConfigurationEnd::Disconnected) << "run " << run << ": " << outcome.error.message;
        ASSERT_EQ(outcome.reason, "Je bent eruit gezet");
    }
}

TEST(SessionKickTest, PlayReadsTheKickBehindAKeepAliveItCouldNotAnswer) {
    ZARN_SKIP_ON_WINDOWS("a close with unread bytes resets the connection on Linux");
    for (int run = 0; run < kRuns; ++run) {
        Pair pair = make_pair();
        // A packet with an event of its own; the server leaves while the client handles it.
        ASSERT_TRUE(conn_send_packet(*pair.server->writer, kPlayCbClearTitles, {}).ok());
        KickHandler handler;
        handler.server = &pair.server;
        SessionStages stages;
        SessionHandles handles = session_new_handles(pair.client.writer, std::make_shared<ClientSettings>());
        Result<std::string> end = session_play(pair.client, handler, stages, {}, std::move(handles));
        ASSERT_TRUE(end) << "run " << run << ": " << end.error().message;
        ASSERT_EQ(end.value(), "Je bent eruit gezet");
    }
}

TEST(SessionKickTest, AFailedSendWithNoKickKeepsItsError) {
    Pair pair = make_pair();
    ASSERT_TRUE(conn_send_packet(*pair.client.writer, kConfigSbKnownPacks, Bytes{0}).ok());
    ASSERT_TRUE(conn_send_packet(*pair.server->writer, kConfigCbKeepAlive, Bytes(8, 1)).ok());
    pair.server.reset();
    KickHandler handler;
    std::optional<Connection> none;
    handler.server = &none;
    std::vector<DimensionType> types;
    ServerBrand brand;
    ConfigurationOutcome outcome = session_configure(pair.client, *pair.client.writer, handler, types, brand);
    EXPECT_EQ(outcome.end, ConfigurationEnd::Failed);
    EXPECT_FALSE(outcome.error.message.empty());
}

}  // namespace session_kick_test
}  // namespace
