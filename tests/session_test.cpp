/*
 * Drives the play packet handler with hand-built packet bodies and no socket. The packet tests
 * make a state whose sender appends to a vector, feed it packets through one helper, and compare
 * the replies in that vector and the events in the recording handler with what they expect. The
 * state carries over from one feed to the next (stored position, respawn flag, own entity id,
 * chunk count), so the order of the feeds within a test matters. The plugin greeting and the block
 * position unpacking are called directly.
 */
#include "session.h"

#include <gtest/gtest.h>

#include <cmath>

#include "play_decode.h"
#include "play_test_bytes.h"
#include "session_recording.h"

namespace {

// Skips the reading of frames: the packet enters the handler as if already received. A false
// Result is an error that ends the session, while a true one holds a step that tells the caller
// how to go on.
Result<PlayStep> feed(PlayState& state, RecordingHandler& handler, int32_t id, const TestBytes& body) {
    return play_handle_packet(state, ReceivedPacket{id, body.bytes}, handler);
}

// The three 0.5 values fill the doubles between position and angles. Being non-zero, they would
// show in the replies if the handler mixed them into the position. A set bit in flags makes one
// value relative: 1, 2 and 4 for x, y and z, 8 for yaw.
TestBytes position_body(int32_t teleport, double x, double y, double z, float yaw, float pitch, int32_t flags) {
    TestBytes b;
    b.varint(teleport).f64(x).f64(y).f64(z).f64(0.5).f64(0.5).f64(0.5).f32(yaw).f32(pitch).i32(flags);
    return b;
}

// The answer holds the resolved, absolute values whatever flags the server sent, and closes with a
// zero byte.
TestBytes move_body(double x, double y, double z, float yaw, float pitch) {
    TestBytes b;
    b.f64(x).f64(y).f64(z).f32(yaw).f32(pitch).u8(0);
    return b;
}

}  // namespace

TEST(SessionPlay, PositionPacketsAreConfirmedAndTheFirstAlsoReportsLoaded) {
    std::vector<SentPacket> sent;
    PlayState state = recording_play_state(sent);
    RecordingHandler handler;

    ASSERT_TRUE(feed(state, handler, kPlayCbPlayerPosition, position_body(5, 10.5, 64, -3.25, 90, 10, 0)));
    // Comparing whole vectors checks order and count too: the confirmation goes first, then the
    // position, and the loaded packet follows the first position only.
    std::vector<SentPacket> first{{kPlaySbAcceptTeleport, TestBytes().varint(5).bytes},
                                  {kPlaySbMovePlayerPosRot, move_body(10.5, 64, -3.25, 90, 10).bytes},
                                  {kPlaySbPlayerLoaded, {}}};
    EXPECT_EQ(sent, first);

    // Relative x, y, z with zero offsets keep the stored position; yaw and pitch are absolute.
    sent.clear();
    // 300 needs two varint bytes (0xAC 0x02), so the confirmation is also tried beyond the
    // one-byte ids.
    ASSERT_TRUE(feed(state, handler, kPlayCbPlayerPosition, position_body(300, 0, 0, 0, -45, 5, 0x07)));
    std::vector<SentPacket> second{{kPlaySbAcceptTeleport, TestBytes().varint(300).bytes},
                                   {kPlaySbMovePlayerPosRot, move_body(10.5, 64, -3.25, -45, 5).bytes}};
    EXPECT_EQ(sent, second);

    // Relative yaw adds to the stored one.
    sent.clear();
    // The stored yaw is -45 by now, so a relative 10 gives -35. The other bits are clear, so 1, 2,
    // 3 and pitch 0 replace what was stored.
    ASSERT_TRUE(feed(state, handler, kPlayCbPlayerPosition, position_body(7, 1, 2, 3, 10, 0, 0x08)));
    EXPECT_EQ(sent[1].body, move_body(1, 2, 3, -35, 0).bytes);

    auto positions = handler.all<SessionEvent::PlayerPosition>();
    ASSERT_EQ(positions.size(), 3u);
    // The event reports the resolved position: the second packet carried x = 0 with the relative
    // bit set, yet 10.5 comes out.
    EXPECT_EQ(positions[1]->x, 10.5);
    EXPECT_EQ(positions[1]->yaw, -45.0f);
    // Each of the three position packets raised the count by one, and nothing in this test takes
    // it down again.
    EXPECT_EQ(state.handles.pending_teleports->load(), 3u);
    EXPECT_EQ(state.handles.sent_position->yaw, -35.0);
}

TEST(SessionPlay, EchoesKeepAliveAndPingAndAcknowledgesChunkBatches) {
    std::vector<SentPacket> sent;
    PlayState state = recording_play_state(sent);
    RecordingHandler handler;
    // Eight different bytes, so a change of byte order in the echo would be noticed.
    ASSERT_TRUE(feed(state, handler, kPlayCbKeepAlive, TestBytes().raw({1, 2, 3, 4, 5, 6, 7, 8})));
    ASSERT_TRUE(feed(state, handler, kPlayCbPing, TestBytes().i32(-1)));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(feed(state, handler, kPlayCbChunkData, TestBytes().u8(9)));
    ASSERT_TRUE(feed(state, handler, kPlayCbChunkBatchFinished, TestBytes()));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(feed(state, handler, kPlayCbChunkData, TestBytes()));
    ASSERT_TRUE(feed(state, handler, kPlayCbChunkBatchFinished, TestBytes()));

    // The answer is a big-endian float and stays the same for a batch of three and a batch of two.
    std::vector<uint8_t> batch_answer{0x42, 0x80, 0, 0};  // 64.0f
    std::vector<SentPacket> expected{{kPlaySbKeepAlive, {1, 2, 3, 4, 5, 6, 7, 8}},
                                     {kPlaySbPong, {0xFF, 0xFF, 0xFF, 0xFF}},
                                     {kPlaySbChunkBatchReceived, batch_answer},
                                     {kPlaySbChunkBatchReceived, batch_answer}};
    EXPECT_EQ(sent, expected);
    auto batches = handler.all<SessionEvent::ChunkBatchDone>();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0]->chunk_packets, 3u);
    // The count runs on over the batches instead of starting again: 3, then 3 + 2 = 5.
    EXPECT_EQ(batches[1]->chunk_packets, 5u);
    EXPECT_EQ(handler.all<SessionEvent::ChunkData>()[0]->body, std::vector<uint8_t>{9});

    // A keep-alive cut short ends the session.
    Result<PlayStep> broken = feed(state, handler, kPlayCbKeepAlive, TestBytes().raw({1, 2, 3}));
    // Three of the eight bytes are there: the handler returns an error instead of echoing a
    // partial value.
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message, "pakket is korter dan verwacht");
}

TEST(SessionPlay, AutomaticRespawnFollowsTheRespawnScreenFlag) {
    std::vector<SentPacket> sent;
    PlayState state = recording_play_state(sent);
    RecordingHandler handler;
    // Health, food and saturation, all zero. The zero health is what counts as dead.
    TestBytes dead = TestBytes().f32(0).varint(0).f32(0);

    // The respawn screen is on at the start: dying sends nothing.
    ASSERT_TRUE(feed(state, handler, kPlayCbSetHealth, dead));
    EXPECT_TRUE(sent.empty());

    // Game event 11 with 1.0 switches the screen off.
    ASSERT_TRUE(feed(state, handler, kPlayCbGameEvent, TestBytes().u8(11).f32(1.0f)));
    ASSERT_TRUE(feed(state, handler, kPlayCbSetHealth, dead));
    ASSERT_EQ(sent.size(), 1u);
    // Action 0 of the client command asks the server for the respawn.
    EXPECT_EQ(sent[0], (SentPacket{kPlaySbClientCommand, {0}}));
    auto notices = handler.all<SessionEvent::Notice>();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0]->text, "Je bent doodgegaan en spawnt opnieuw");

    // NaN health and a health without saturation.
    sent.clear();
    // The screen is still off here, so a dead player would be respawned. NaN must not pass for
    // zero health, and a missing saturation is read as 0 without failing the packet.
    ASSERT_TRUE(feed(state, handler, kPlayCbSetHealth, TestBytes().f32(std::nanf("")).varint(3)));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(handler.all<SessionEvent::Health>().back()->saturation, 0.0f);

    // A later join game sets the flag from its own field.
    ASSERT_TRUE(feed(state, handler, kPlayCbJoinGame, join_game_body(4, true, 0, "minecraft:overworld", 1, 0, 255, false)));
    ASSERT_TRUE(feed(state, handler, kPlayCbSetHealth, dead));
    EXPECT_TRUE(sent.empty());
}

TEST(SessionPlay, JoinGameEventsInOrderAndTheFailedForm) {
    std::vector<SentPacket> sent;
    PlayState state = recording_play_state(sent);
    // Two entries with different heights, so the 256 expected below can only come from looking up
    // the second one.
    state.dimension_types = {{true, -64, 384}, {true, 0, 256}};
    RecordingHandler handler;
    ASSERT_TRUE(feed(state, handler, kPlayCbJoinGame, join_game_body(42, false, 1, "minecraft:the_nether", 99, 1, 255, false)));
    using E = SessionEvent;
    // The indices are taken from empty values, so this compares the kinds of event and their
    // order, not what they hold.
    std::vector<size_t> order{E::Value(E::JoinedWorld{}).index(), E::Value(E::GameMode{}).index(),
                              E::Value(E::PlayerEntityId{}).index(), E::Value(E::Dimension{}).index()};
    EXPECT_EQ(handler.tags(), order);
    EXPECT_EQ(*handler.all<E::JoinedWorld>()[0]->dimension, "minecraft:the_nether");
    const E::Dimension* dimension = handler.all<E::Dimension>()[0];
    EXPECT_EQ(dimension->hashed_seed, 99);
    EXPECT_EQ(dimension->dimension_type.height, 256);
    EXPECT_EQ(state.own_entity_id, 42);
    EXPECT_FALSE(state.respawn_screen);

    RecordingHandler failed;
    PlayState fresh = recording_play_state(sent);
    // The body stops after the entity id. That is no error for the session: both events still go
    // out, marked as not decoded and with an unknown dimension at index 0, and the id that was
    // readable is not kept.
    ASSERT_TRUE(feed(fresh, failed, kPlayCbJoinGame, TestBytes().i32(1)));
    ASSERT_EQ(failed.events.size(), 2u);
    const E::JoinedWorld* joined = failed.events[0].get<E::JoinedWorld>();
    ASSERT_NE(joined, nullptr);
    EXPECT_FALSE(joined->decoded);
    EXPECT_FALSE(joined->dimension);
    const E::Dimension* unknown = failed.events[1].get<E::Dimension>();
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->index, 0);
    EXPECT_FALSE(unknown->dimension_type.known);
    EXPECT_FALSE(fresh.own_entity_id);
}

TEST(SessionPlay, EntityEventsGrantPermissionOnlyForTheOwnEntity) {
    std::vector<SentPacket> sent;
    PlayState state = recording_play_state(sent);
    RecordingHandler handler;
    ASSERT_TRUE(feed(state, handler, kPlayCbEntityEvent, TestBytes().i32(8).u8(26)));  // not joined yet
    state.own_entity_id = 8;
    ASSERT_TRUE(feed(state, handler, kPlayCbEntityEvent, TestBytes().i32(8).u8(26)));
    ASSERT_TRUE(feed(state, handler, kPlayCbEntityEvent, TestBytes().i32(8).u8(29)));
    ASSERT_TRUE(feed(state, handler, kPlayCbEntityEvent, TestBytes().i32(9).u8(24)));
    // One of the four packets grants a level. The first came before the own id was known, status
    // 29 lies past the permission range of 24 to 28, and the last is about entity 9. Status 26
    // gives level 26 - 24 = 2.
    auto levels = handler.all<SessionEvent::PermissionLevel>();
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0]->level, 2);
    EXPECT_EQ(handler.all<SessionEvent::Entity>().size(), 4u);
    // Four entity events and one permission level, so nothing else was reported.
    EXPECT_EQ(handler.events.size(), 5u);
}

TEST(SessionPlay, ChatDisconnectAndUnknownPackets) {
    std::vector<SentPacket> sent;
    PlayState state = recording_play_state(sent);
    RecordingHandler handler;
    ASSERT_TRUE(feed(state, handler, kPlayCbSystemChat, TestBytes().nbt_string("hallo").boolean(false)));
    ASSERT_TRUE(feed(state, handler, kPlayCbSystemChat, TestBytes().nbt_string("boven").boolean(true)));
    ASSERT_TRUE(feed(state, handler, kPlayCbSystemChat, TestBytes().nbt_string("")));  // empty, no overlay byte
    ASSERT_TRUE(feed(state, handler, 200, TestBytes().u8(1)));
    ASSERT_TRUE(feed(state, handler, kPlayCbPluginMessage, TestBytes().string("minecraft:brand").string("x")));
    // Two events from five packets: the empty chat text, the unknown id 200 and the brand channel
    // are accepted without a report.
    ASSERT_EQ(handler.events.size(), 2u);
    EXPECT_EQ(handler.events[0].get<SessionEvent::Chat>()->text, "hallo");
    EXPECT_EQ(handler.events[1].get<SessionEvent::ActionBar>()->text, "boven");

    // A disconnect sent by the server is a normal step with a reason, not an error.
    Result<PlayStep> end = feed(state, handler, kPlayCbDisconnect, TestBytes().nbt_string("Tot ziens"));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, PlayStepKind::Disconnected);
    EXPECT_EQ(end->reason, "Tot ziens");

    // The handler does not refuse packets after a disconnect. Leaving the loop is up to its
    // caller.
    Result<PlayStep> again = feed(state, handler, kPlayCbStartConfiguration, TestBytes());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->kind, PlayStepKind::Reconfigure);
    EXPECT_TRUE(sent.empty());
}

TEST(SessionPlay, ForgetChunkSwapsTheWireOrder) {
    std::vector<SentPacket> sent;
    PlayState state = recording_play_state(sent);
    RecordingHandler handler;
    ASSERT_TRUE(feed(state, handler, kPlayCbForgetChunk, TestBytes().i32(5).i32(-3)));
    const SessionEvent::ChunkUnload* unload = handler.events.at(0).get<SessionEvent::ChunkUnload>();
    // The first integer on the wire, 5, is z and the second, -3, is x.
    EXPECT_EQ(unload->chunk_x, -3);
    EXPECT_EQ(unload->chunk_z, 5);
    // The body announces 65537 entries and holds none, which must give an error.
    EXPECT_FALSE(feed(state, handler, kPlayCbRecipeBookRemove, TestBytes().varint(65537)));
}

TEST(SessionPlay, ServerFeatures) {
    // An absent expected means the message is dropped without an event. That differs from an empty
    // vector, which means one event with no names in it.
    struct Case {
        const char* name;
        TestBytes body;
        std::optional<std::vector<std::string>> expected;
    };
    std::string long_name(65, 'a');
    // The second case shows that trimming takes tabs as well as spaces, and that lower-casing goes
    // beyond ASCII: the bytes C3 89 become C3 A9.
    std::vector<Case> cases = {
        {"empty list", TestBytes().varint(0), std::vector<std::string>{}},
        {"trimmed and lower-cased", TestBytes().varint(2).string("  FLY\t").string("\xC3\x89t\xC3\xA9"),
         std::vector<std::string>{"fly", "\xC3\xA9t\xC3\xA9"}},
        {"too many", TestBytes().varint(257), std::nullopt},
        {"negative count", TestBytes().varint(-1), std::nullopt},
        {"name too long", TestBytes().varint(1).string(long_name), std::nullopt},
        {"cut short", TestBytes().varint(2).string("a"), std::nullopt},
        {"no count", TestBytes(), std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<SentPacket> sent;
        PlayState state = recording_play_state(sent);
        RecordingHandler handler;
        TestBytes body;
        // The channel name comes first and the payload follows raw, without a length of its own.
        body.string("zarn:features").raw(c.body.bytes);
        // The feed must succeed for the malformed lists too: a bad list costs the event, not the
        // session.
        ASSERT_TRUE(feed(state, handler, kPlayCbPluginMessage, body)) << c.name;
        auto features = handler.all<SessionEvent::ServerFeatures>();
        if (!c.expected) {
            EXPECT_TRUE(features.empty()) << c.name;
        } else {
            ASSERT_EQ(features.size(), 1u) << c.name;
            EXPECT_EQ(features[0]->names, *c.expected) << c.name;
        }
    }
}

TEST(SessionPlay, PluginGreeting) {
    std::vector<SentPacket> sent;
    PlayState state = recording_play_state(sent);
    ASSERT_TRUE(session_send_plugin_greeting(state.send));
    ASSERT_EQ(sent.size(), 2u);
    TestBytes registration;
    registration.string("minecraft:register");
    // The channel goes in as bare characters, not through string(), because the payload of a
    // registration runs to the end of the packet.
    for (char c : std::string_view("zarn:features")) registration.u8(static_cast<uint8_t>(c));
    EXPECT_EQ(sent[0], (SentPacket{kPlaySbPluginMessage, registration.bytes}));
    EXPECT_EQ(sent[1], (SentPacket{kPlaySbPluginMessage, TestBytes().string("zarn:hello").string("0.40.2").bytes}));
}

TEST(SessionPlay, BlockPositionUnpacking) {
    // Builds the wire form: x in the top 26 bits, z in the next 26, y in the low 12. The masks cut
    // off the sign bits that would spill into the neighbours, so y = -64 becomes 0xFC0.
    auto pack = [](int64_t x, int64_t y, int64_t z) {
        return (static_cast<uint64_t>(x & 0x3FFFFFF) << 38) | (static_cast<uint64_t>(z & 0x3FFFFFF) << 12) |
               static_cast<uint64_t>(y & 0xFFF);
    };
    // The values sit at the edges of the fields: 33554431 is 2^25 - 1, -33554432 is -2^25 and 2047
    // is 2^11 - 1. Unpacking must restore the sign of each field.
    EXPECT_EQ(unpack_block_position(pack(-1, -64, 33554431)), (BlockPosition{-1, -64, 33554431}));
    EXPECT_EQ(unpack_block_position(pack(-33554432, 2047, -33554432)), (BlockPosition{-33554432, 2047, -33554432}));
}
