// The remote-console exchange against a scripted peer written from the framing
// (tests/tools/rcon_peer.py): the requests byte for byte, and the replies whose
// length is negative, too large, too short or cut off.
#include "singleplayer/rcon.h"

#include <gtest/gtest.h>

#include "support/scripted_peer.h"
#include "support/test_paths.h"

namespace {

TEST(RconExchange, RequestBytes) {
    EXPECT_EQ(rcon_request(7, kRconCommand, "stop"),
              (std::vector<uint8_t>{14, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 's', 't', 'o', 'p', 0, 0}));
    EXPECT_EQ(rcon_request(-1, kRconLogin, ""), (std::vector<uint8_t>{10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0, 0}));
}

TEST(RconExchange, AgainstTheScriptedPeer) {
    ZARN_SKIP_ON_WINDOWS("the peer is a Python program");
    std::optional<ScriptedPeer> peer = start_peer("python3", {test_source_path("/tests/tools/rcon_peer.py")});
    ASSERT_TRUE(peer.has_value());
    Result<Socket> socket = socket_connect_host("127.0.0.1", peer->port, std::chrono::seconds(10));
    ASSERT_TRUE(socket.ok()) << socket.error().message;
    ASSERT_TRUE(socket_set_receive_timeout(*socket, std::chrono::seconds(20)).ok());
    const struct {
        int32_t id;
        int32_t type;
        const char* payload;
        int32_t reply;
    } steps[] = {
        {1, kRconLogin, "wachtwoord", 1},
        {2, kRconCommand, "save-all flush", kRconRefused},  // negative length: no body
        {3, kRconCommand, "stop", 3},                       // 64 KiB of 70,000 taken
        {4, kRconCommand, "x", kRconRefused},               // a body too short for an id
    };
    for (const auto& step : steps) {
        Result<int32_t> reply = rcon_exchange(*socket, step.id, step.type, step.payload);
        ASSERT_TRUE(reply.ok()) << step.payload << ": " << reply.error().message;
        EXPECT_EQ(*reply, step.reply) << step.payload;
    }
    EXPECT_FALSE(rcon_exchange(*socket, 5, kRconCommand, "y").ok()) << "a reply cut off";
    EXPECT_EQ(peer->wait(), 0);
}

}  // namespace
