/*
 * Runs one whole client session over the loopback address against a scripted Python peer and then
 * checks what it left behind. The session call blocks until the end, so the recorded events and
 * the shared handles are read afterwards, when the session no longer adds to them.
 */
#include "session.h"

#include <gtest/gtest.h>

#include "scripted_peer.h"
#include "session_recording.h"
#include "session_stages.h"
#include "platform_skip.h"

TEST(SessionRun, PlayStartsOnceAndEndsWithPlayCleared) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted play server)");
    ScratchFile record;
    std::optional<ScriptedPeer> peer = start_peer(
        "python3", {ZARN_SOURCE_DIR "/tests/tools/play_scenarios.py", "play", "--seconds", "20",
                    "--record", record.path.string()});
    ASSERT_TRUE(peer);
    RecordingHandler handler;
    Result<std::string> end = session_run("127.0.0.1", peer->port, "tester", handler, session_default_stages());
    // Waiting comes before the assertion, because a failing ASSERT_TRUE returns from the test at
    // once and would skip it.
    peer->wait();
    ASSERT_TRUE(end) << end.error().message;

    // The reconfiguration does not start play a second time.
    ASSERT_EQ(handler.play_starts.size(), 1u);
    const SessionHandles& handles = handler.play_starts[0];
    EXPECT_FALSE(handles.in_play->load());
    EXPECT_EQ(handles.pending_teleports->load(), 2u);
    {
        // One lock covers both reads, so x and yaw belong to the same sent position.
        std::lock_guard guard(handles.sent_position->lock);
        EXPECT_EQ(handles.sent_position->x, 8.5);
        EXPECT_EQ(handles.sent_position->yaw, 45.0);
    }
    // After the session the shared writer refuses to send.
    EXPECT_FALSE(conn_send_packet(*handles.conn_writer, 28, std::vector<uint8_t>(8)));

    auto dimensions = handler.all<SessionEvent::Dimension>();
    ASSERT_EQ(dimensions.size(), 2u);  // join game, then respawn
    EXPECT_EQ(dimensions[0]->hashed_seed, 1234);
    EXPECT_EQ(dimensions[1]->hashed_seed, 99);
    EXPECT_EQ(handler.all<SessionEvent::ConfigurationDone>().size(), 2u);
    EXPECT_EQ(handler.all<SessionEvent::PlayerEntityId>().at(0)->entity_id, 17);
}
