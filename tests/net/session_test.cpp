/*
 * Feeds the play loop one packet at a time, without a socket or server, and checks the answers it
 * sends, the events it passes on and the state it keeps. feed hands each packet to
 * play_handle_packet together with a PlayState whose sends land in a vector and a
 * RecordingHandler. Packets fed to the same state build on each other: the stored position, the
 * own entity id, the respawn screen flag and the chunk count carry over, so their order matters.
 * The SessionPlayRows tests use raw packet ids and deal mostly with bodies that cannot be read in
 * full.
 */
#include "net/session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "net/play_decode.h"
#include "platform/env.h"
#include "play_test_bytes.h"
#include "session_recording.h"
#include "support/wire_ids.h"

namespace {
namespace session_test {

// A result without a value means that the session ends with an error. A packet that is skipped
// still gives a step of kind Continue, so ASSERT_TRUE on the result does not prove that the packet
// was understood; the events and sends have to show that.
Result<PlayStep> feed(PlayState& state, RecordingHandler& handler, int32_t id, const TestBytes& body) {
    return play_handle_packet(state, ReceivedPacket{id, body.bytes}, handler);
}

// The three 0.5 doubles between position and angles are the velocity. They are not zero and occur
// in no expected answer, so a decoder that mixed them up with the position or the angles would be
// noticed. In flags, 1, 2 and 4 make x, y and z relative and 8 makes yaw relative.
TestBytes position_body(int32_t teleport, double x, double y, double z, float yaw, float pitch, int32_t flags) {
    TestBytes b;
    b.varint(teleport).f64(x).f64(y).f64(z).f64(0.5).f64(0.5).f64(0.5).f32(yaw).f32(pitch).i32(flags);
    return b;
}

// The answer carries the resolved position, so callers pass absolute values here even when the
// packet held offsets. Velocity and flags are not sent back.
TestBytes teleport_answer(int32_t teleport, double x, double y, double z, float yaw, float pitch) {
    TestBytes b;
    b.varint(teleport).f64(x).f64(y).f64(z).f32(yaw).f32(pitch);
    return b;
}

TEST(SessionPlay, PositionPacketsAreConfirmedAndTheFirstAlsoReportsLoaded) {
    std::vector<SentPacket> sent;
    PlayState state = recording_play_state(sent);
    RecordingHandler handler;

    ASSERT_TRUE(feed(state, handler, wire::play_cb("player_position"), position_body(5, 10.5, 64, -3.25, 90, 10, 0)));
    // The vectors are compared in order: the confirmation has to go out before the report that the
    // player is loaded, which has an empty body. The later positions expect the confirmation
    // alone.
    std::vector<SentPacket> first{{wire::play_sb("accept_teleportation"), teleport_answer(5, 10.5, 64, -3.25, 90, 10).bytes},
                                  {wire::play_sb("player_loaded"), {}}};
    EXPECT_EQ(sent, first);

    // Relative x, y, z with zero offsets keep the stored position; yaw and pitch are absolute.
    sent.clear();
    // Flags 0x07 is 1 + 2 + 4, so x becomes 10.5 + 0 and so on. Teleport id 300 also needs a
    // varint of two bytes, where 5 fits in one.
    ASSERT_TRUE(feed(state, handler, wire::play_cb("player_position"), position_body(300, 0, 0, 0, -45, 5, 0x07)));
    std::vector<SentPacket> second{{wire::play_sb("accept_teleportation"), teleport_answer(300, 10.5, 64, -3.25, -45, 5).bytes}};
    EXPECT_EQ(sent, second);

    // Relative yaw adds to the stored one.
    sent.clear();
    // Only yaw is relative: -45 + 10 = -35. The position is replaced by 1, 2, 3 and the pitch of 5
    // by 0.
    ASSERT_TRUE(feed(state, handler, wire::play_cb("player_position"), position_body(7, 1, 2, 3, 10, 0, 0x08)));
    std::vector<SentPacket> third{{wire::play_sb("accept_teleportation"), teleport_answer(7, 1, 2, 3, -35, 0).bytes}};
    EXPECT_EQ(sent, third);

    auto positions = handler.all<SessionEvent::PlayerPosition>();
    ASSERT_EQ(positions.size(), 3u);
    // The event carries the resolved position, 10.5, and not the offset 0 from the wire.
    EXPECT_EQ(positions[1]->x, 10.5);
    EXPECT_EQ(positions[1]->yaw, -45.0f);
    // Each position adds one, and the confirmations already sent take nothing off.
    EXPECT_EQ(state.handles.pending_teleports->load(), 3u);
    // Read without the lock, since no other thread uses this state.
    EXPECT_EQ(state.handles.sent_position->yaw, -35.0);
}

TEST(SessionPlay, EchoesKeepAliveAndPingAndAcknowledgesChunkBatches) {
    std::vector<SentPacket> sent;
    PlayState state = recording_play_state(sent);
    RecordingHandler handler;
    // The eight bytes are all different, so the echo must return them in the same order.
    ASSERT_TRUE(feed(state, handler, wire::play_cb("keep_alive"), TestBytes().raw({1, 2, 3, 4, 5, 6, 7, 8})));
    ASSERT_TRUE(feed(state, handler, wire::play_cb("ping"), TestBytes().i32(-1)));
    // The chunk body is passed on as raw bytes and not decoded here, which is why a single byte,
    // or no byte at all in the second batch, is accepted.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(feed(state, handler, wire::play_cb("level_chunk_with_light"), TestBytes().u8(9)));
    ASSERT_TRUE(feed(state, handler, wire::play_cb("chunk_batch_finished"), TestBytes()));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(feed(state, handler, wire::play_cb("level_chunk_with_light"), TestBytes()));
    ASSERT_TRUE(feed(state, handler, wire::play_cb("chunk_batch_finished"), TestBytes()));

    // The float is big-endian: 0x42800000 has exponent 133 - 127 = 6 and no fraction bits, so 2^6
    // = 64. Both batches get the same answer, whatever their size.
    std::vector<uint8_t> batch_answer{0x42, 0x80, 0, 0};  // 64.0f
    std::vector<SentPacket> expected{{wire::play_sb("keep_alive"), {1, 2, 3, 4, 5, 6, 7, 8}},
                                     {wire::play_sb("pong"), {0xFF, 0xFF, 0xFF, 0xFF}},
                                     {wire::play_sb("chunk_batch_received"), batch_answer},
                                     {wire::play_sb("chunk_batch_received"), batch_answer}};
    EXPECT_EQ(sent, expected);
    auto batches = handler.all<SessionEvent::ChunkBatchDone>();
    ASSERT_EQ(batches.size(), 2u);
    // The count runs on over the batches and is not reset: 3 after the first, 3 + 2 = 5 after the
    // second.
    EXPECT_EQ(batches[0]->chunk_packets, 3u);
    EXPECT_EQ(batches[1]->chunk_packets, 5u);
    EXPECT_EQ(handler.all<SessionEvent::ChunkData>()[0]->body, std::vector<uint8_t>{9});

    // A keep-alive cut short ends the session.
    Result<PlayStep> broken = feed(state, handler, wire::play_cb("keep_alive"), TestBytes().raw({1, 2, 3}));
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message, "pakket is korter dan verwacht");
}

TEST(SessionPlay, AutomaticRespawnFollowsTheRespawnScreenFlag) {
    std::vector<SentPacket> sent;
    PlayState state = recording_play_state(sent);
    RecordingHandler handler;
    // Health 0, food 0 and saturation 0. The same body is fed three times, so only the respawn
    // screen flag can change the outcome.
    TestBytes dead = TestBytes().f32(0).varint(0).f32(0);

    // The respawn screen is on at the start: dying sends nothing.
    ASSERT_TRUE(feed(state, handler, wire::play_cb("set_health"), dead));
    EXPECT_TRUE(sent.empty());

    // Game event 11 with 1.0 switches the screen off.
    ASSERT_TRUE(feed(state, handler, wire::play_cb("game_event"), TestBytes().u8(11).f32(1.0f)));
    ASSERT_TRUE(feed(state, handler, wire::play_cb("set_health"), dead));
    ASSERT_EQ(sent.size(), 1u);
    // The single byte 0 is the command that asks for a respawn.
    EXPECT_EQ(sent[0], (SentPacket{wire::play_sb("client_command"), {0}}));
    auto notices = handler.all<SessionEvent::Notice>();
    // The handler still holds the events of both deaths, so one notice means that the first death,
    // with the screen on, gave none.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0]->text, "Je bent doodgegaan en spawnt opnieuw");

    // NaN health and a health without saturation.
    sent.clear();
    // The screen is still off here, so a health counted as death would send a respawn. NaN
    // compares false with every number and must not count as one. The body also stops before the
    // saturation, which then reads as 0 instead of ending the session.
    ASSERT_TRUE(feed(state, handler, wire::play_cb("set_health"), TestBytes().f32(std::nanf("")).varint(3)));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(handler.all<SessionEvent::Health>().back()->saturation, 0.0f);

    // A later join game sets the flag from its own field.
    ASSERT_TRUE(feed(state, handler, wire::play_cb("login"), join_game_body(4, true, 0, "minecraft:overworld", 1, 0, 255, false)));
    ASSERT_TRUE(feed(state, handler, wire::play_cb("set_health"), dead));
    EXPECT_TRUE(sent.empty());
}

TEST(SessionPlay, JoinGameEventsInOrderAndTheFailedForm) {
    std::vector<SentPacket> sent;
    PlayState state = recording_play_state(sent);
    // Join game picks its dimension type from this list by index. Index 1 gives the height 256
    // checked below, where index 0 would give 384.
    state.dimension_types = {{true, -64, 384}, {true, 0, 256}};
    RecordingHandler handler;
    ASSERT_TRUE(feed(state, handler, wire::play_cb("login"), join_game_body(42, false, 1, "minecraft:the_nether", 99, 1, 255, false)));
    using E = SessionEvent;
    // The expected tags come from the variant itself, so the test keeps working when its
    // alternatives are reordered; only the order of the events is fixed.
    std::vector<size_t> order{E::Value(E::JoinedWorld{}).index(), E::Value(E::GameMode{}).index(),
                              E::Value(E::PlayerEntityId{}).index(), E::Value(E::Dimension{}).index()};
    EXPECT_EQ(handler.tags(), order);
    EXPECT_EQ(*handler.all<E::JoinedWorld>()[0]->dimension, "minecraft:the_nether");
    const E::Dimension* dimension = handler.all<E::Dimension>()[0];
    EXPECT_EQ(dimension->hashed_seed, 99);
    EXPECT_EQ(dimension->dimension_type.height, 256);
    // The session keeps this id to tell its own entity from others in later packets, such as
    // entity events and attributes.
    EXPECT_EQ(state.own_entity_id, 42);
    EXPECT_FALSE(state.respawn_screen);
    // The session keeps the dimension in its own handles, for the game to read.
    EXPECT_EQ(shared_text_get(state.handles.dimension->name), "minecraft:the_nether");

    RecordingHandler failed;
    // A new state is needed, because the first one already holds an entity id and a dimension that
    // would hide what a failed join leaves behind.
    PlayState fresh = recording_play_state(sent);
    // Only the four bytes of the entity id are there. The step still succeeds and gives two events
    // instead of four: no game mode and no player entity id.
    ASSERT_TRUE(feed(fresh, failed, wire::play_cb("login"), TestBytes().i32(1)));
    ASSERT_EQ(failed.events.size(), 2u);
    const E::JoinedWorld* joined = failed.events[0].get<E::JoinedWorld>();
    ASSERT_NE(joined, nullptr);
    EXPECT_FALSE(joined->decoded);
    EXPECT_FALSE(joined->dimension);
    const E::Dimension* unknown = failed.events[1].get<E::Dimension>();
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->index, 0);
    EXPECT_FALSE(unknown->dimension_type.known);
    // The id could be read from the cut body, but it is not kept when the rest of the packet
    // fails.
    EXPECT_FALSE(fresh.own_entity_id);
    EXPECT_EQ(shared_text_get(fresh.handles.dimension->name), "");
}

TEST(SessionPlay, EntityEventsGrantPermissionOnlyForTheOwnEntity) {
    std::vector<SentPacket> sent;
    PlayState state = recording_play_state(sent);
    RecordingHandler handler;
    // For the own entity, statuses 24 to 28 set permission level 0 to 4, so 26 gives level 2.
    // Without an own id there is nothing to compare with, and only the plain entity event is
    // passed on.
    ASSERT_TRUE(feed(state, handler, wire::play_cb("entity_event"), TestBytes().i32(8).u8(26)));  // not joined yet
    state.own_entity_id = 8;
    ASSERT_TRUE(feed(state, handler, wire::play_cb("entity_event"), TestBytes().i32(8).u8(26)));
    // Status 29 lies just past the permission range; the next packet has a status within it but
    // belongs to another entity.
    ASSERT_TRUE(feed(state, handler, wire::play_cb("entity_event"), TestBytes().i32(8).u8(29)));
    ASSERT_TRUE(feed(state, handler, wire::play_cb("entity_event"), TestBytes().i32(9).u8(24)));
    auto levels = handler.all<SessionEvent::PermissionLevel>();
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0]->level, 2);
    EXPECT_EQ(handler.all<SessionEvent::Entity>().size(), 4u);
    // Four entity events, one for each packet, plus the single permission level.
    EXPECT_EQ(handler.events.size(), 5u);
}

TEST(SessionPlay, ChatDisconnectAndUnknownPackets) {
    std::vector<SentPacket> sent;
    PlayState state = recording_play_state(sent);
    RecordingHandler handler;
    // The boolean after the text is the overlay flag: false makes it chat, true an action bar
    // text.
    ASSERT_TRUE(feed(state, handler, wire::play_cb("system_chat"), TestBytes().nbt_string("hallo").boolean(false)));
    ASSERT_TRUE(feed(state, handler, wire::play_cb("system_chat"), TestBytes().nbt_string("boven").boolean(true)));
    ASSERT_TRUE(feed(state, handler, wire::play_cb("system_chat"), TestBytes().nbt_string("")));  // empty, no overlay byte
    // An id without a handler is passed over in silence. Together with the empty chat text and the
    // brand, that leaves two events out of five packets.
    ASSERT_TRUE(feed(state, handler, 200, TestBytes().u8(1)));
    ASSERT_TRUE(feed(state, handler, wire::play_cb("custom_payload"), TestBytes().string("minecraft:brand").string("x")));
    EXPECT_EQ(shared_text_get(*state.handles.server_brand), "x");  // kept quietly in the session's handles
    ASSERT_EQ(handler.events.size(), 2u);
    EXPECT_EQ(handler.events[0].get<SessionEvent::Chat>()->text, "hallo");
    EXPECT_EQ(handler.events[1].get<SessionEvent::ActionBar>()->text, "boven");

    Result<PlayStep> end = feed(state, handler, wire::play_cb("disconnect"), TestBytes().nbt_string("Tot ziens"));
    ASSERT_TRUE(end);
    // Disconnecting is reported in the step and not as an error. The handler leaves the state
    // usable, so the caller is the one that has to stop the loop.
    EXPECT_EQ(end->kind, PlayStepKind::Disconnected);
    EXPECT_EQ(end->reason, "Tot ziens");

    Result<PlayStep> again = feed(state, handler, wire::play_cb("start_configuration"), TestBytes());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->kind, PlayStepKind::Reconfigure);
    // Covers the whole test: start_configuration only returns Reconfigure, and no acknowledgement
    // is sent from here.
    EXPECT_TRUE(sent.empty());
}

TEST(SessionPlay, ForgetChunkSwapsTheWireOrder) {
    std::vector<SentPacket> sent;
    PlayState state = recording_play_state(sent);
    RecordingHandler handler;
    // The first integer on the wire is z and the second is x, so 5, -3 becomes x = -3, z = 5.
    ASSERT_TRUE(feed(state, handler, wire::play_cb("forget_level_chunk"), TestBytes().i32(5).i32(-3)));
    const SessionEvent::ChunkUnload* unload = handler.events.at(0).get<SessionEvent::ChunkUnload>();
    EXPECT_EQ(unload->chunk_x, -3);
    EXPECT_EQ(unload->chunk_z, 5);
    // A count of 65537 with no entries after it is an error that ends the session, not a packet to
    // skip.
    EXPECT_FALSE(feed(state, handler, wire::play_cb("recipe_book_remove"), TestBytes().varint(65537)));
}

TEST(SessionPlay, ServerFeatures) {
    struct Case {
        const char* name;
        TestBytes body;
        // No value means that the list is refused and no event comes. An empty vector is something
        // else: a valid list without names, which does give an event.
        std::optional<std::vector<std::string>> expected;
    };
    std::string long_name(65, 'a');
    // The second case shows that lower-casing goes beyond ASCII: the UTF-8 bytes C3 89 (É) become
    // C3 A9 (é). In the refused cases one bad name or a missing one drops the whole list,
    // including names already read, as "a" in the case that is cut short.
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
        // Each case gets its own state and handler, so the event counts do not add up over the
        // cases.
        std::vector<SentPacket> sent;
        PlayState state = recording_play_state(sent);
        RecordingHandler handler;
        TestBytes body;
        body.string("zarn:features").raw(c.body.bytes);
        // The step succeeds for refused lists too: a bad plugin message never ends the session in
        // these cases.
        ASSERT_TRUE(feed(state, handler, wire::play_cb("custom_payload"), body)) << c.name;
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
    // The channel name goes in as bare characters, because the registration body has no length
    // before it. The version in the second packet is written with string(), which does put a
    // length first.
    for (char c : std::string_view("zarn:features")) registration.u8(static_cast<uint8_t>(c));
    EXPECT_EQ(sent[0], (SentPacket{wire::play_sb("custom_payload"), registration.bytes}));
    // The version is written out here, so a change in what the greeting sends must be made in this
    // test as well.
    EXPECT_EQ(sent[1], (SentPacket{wire::play_sb("custom_payload"), TestBytes().string("zarn:hello").string("0.40.2").bytes}));
}

TEST(SessionPlay, BlockPositionUnpacking) {
    // Packs x in the top 26 bits, z in the next 26 and y in the low 12. The masks cut off the
    // upper sign bits, which would otherwise spill into the neighbouring fields.
    auto pack = [](int64_t x, int64_t y, int64_t z) {
        return (static_cast<uint64_t>(x & 0x3FFFFFF) << 38) | (static_cast<uint64_t>(z & 0x3FFFFFF) << 12) |
               static_cast<uint64_t>(y & 0xFFF);
    };
    // Unpacking has to restore the signs: -64 is stored as 0xFC0 and would read as 4032 without
    // that. The x and z values reach both ends of the 26-bit range, -33554432 and 33554431, and
    // 2047 is the highest y in 12 bits.
    EXPECT_EQ(unpack_block_position(pack(-1, -64, 33554431)), (BlockPosition{-1, -64, 33554431}));
    EXPECT_EQ(unpack_block_position(pack(-33554432, 2047, -33554432)), (BlockPosition{-33554432, 2047, -33554432}));
}

// One slot holding `count` of `item` without components.
TestBytes& plain_item(TestBytes& b, int32_t item, int32_t count) { return b.varint(count).varint(item).varint(0).varint(0); }

// A slot whose only component is one no reader knows.
TestBytes& unreadable_item(TestBytes& b) { return b.varint(1).varint(3).varint(1).varint(0).varint(122); }

// What each decoder row does with a body it cannot read: skip the packet, end the
// session with the reader's error, or say so and go on.
TEST(SessionPlayRows, BodiesThatDoNotDecode) {
    // Only the two silent outcomes. Bodies that lead to a text have their own test below.
    enum Rule { Skipped, Ends };
    struct Case {
        int32_t id;
        TestBytes body;
        Rule rule;
    };
    // The numbers before the item are complete but the item itself is missing.
    TestBytes slot_only;
    slot_only.varint(1).varint(2).i16(5);
    TestBytes bad_slot = slot_only;
    unreadable_item(bad_slot);
    // Stops inside the leading numbers. For packet 20 that ends the session, while a body that
    // fails only at the item is skipped.
    TestBytes window_only;
    window_only.varint(1);
    TestBytes inventory_bad_item;
    // varint() returns the same object, so the item is appended to inventory_bad_item itself.
    unreadable_item(inventory_bad_item.varint(36));
    TestBytes ghost_bad_display;
    ghost_bad_display.varint(1).varint(5);  // recipe display type 5 does not exist
    TestBytes swing_other_action;
    swing_other_action.varint(40).u8(1);  // entity packet 2: "andere animatie"
    // One id can appear under both rules, as 20, 64 and 110 do: the outcome depends on where the
    // body breaks off. An empty body for 110 ends the session, but a slot number followed by an
    // unreadable item is skipped.
    std::vector<Case> cases = {
        {8, {}, Skipped},   {9, {}, Ends},        {15, {}, Skipped},    {18, window_only, Ends},
        {20, slot_only, Skipped}, {20, bad_slot, Skipped}, {20, window_only, Ends},
        {36, {}, Skipped},  {48, {}, Skipped},    {53, {}, Ends},       {53, window_only, Ends},
        {64, ghost_bad_display, Skipped}, {64, {}, Ends}, {66, {}, Skipped},
        {80, {}, Ends},     {86, {}, Skipped},    {98, {}, Skipped},    {100, {}, Ends},
        {108, {}, Ends},    {110, {}, Ends},      {110, inventory_bad_item, Skipped},
        {111, {}, Ends},    {112, {}, Ends},      {115, {}, Skipped},   {118, {}, Skipped},
        {119, {}, Skipped}, {134, {}, Skipped},   {137, {}, Skipped},   {2, swing_other_action, Skipped},
        {54, {}, Skipped},
    };
    // With the variable set, the cut sound packet 119 would print a line and break the check for
    // empty diagnostics.
    ASSERT_TRUE(env_unset("ZARN_DEBUG"));
    for (const Case& c : cases) {
        std::vector<SentPacket> sent;
        PlayState state = recording_play_state(sent);
        std::vector<std::string> diagnostics;
        state.diagnostics = [&](std::string_view line) { diagnostics.emplace_back(line); };
        RecordingHandler handler;
        Result<PlayStep> step = feed(state, handler, c.id, c.body);
        if (c.rule == Ends) {
            EXPECT_FALSE(step) << c.id;
        } else {
            // The message is built only when the check fails, so error() is not called on a step
            // that succeeded.
            ASSERT_TRUE(step) << c.id << ": " << step.error().message;
            EXPECT_EQ(step->kind, PlayStepKind::Continue) << c.id;
        }
        // Holds for both rules: a packet that ends the session must not leave a partly filled
        // event behind either.
        EXPECT_TRUE(handler.events.empty()) << c.id;
        EXPECT_TRUE(diagnostics.empty()) << c.id;
        EXPECT_TRUE(sent.empty()) << c.id;
    }
}

TEST(SessionPlayRows, TheThreeTextsOfUnreadableTreesItemsAndRecipeBooks) {
    std::vector<SentPacket> sent;
    PlayState state = recording_play_state(sent);
    std::vector<std::string> diagnostics;
    state.diagnostics = [&](std::string_view line) { diagnostics.emplace_back(line); };
    RecordingHandler handler;

    // A tree of one root whose root index is 1: outside the tree.
    ASSERT_TRUE(feed(state, handler, 16, TestBytes().varint(1).u8(0).varint(0).varint(1)));
    // Three slots, the second unreadable: the first is kept and the cursor is not read.
    TestBytes content;
    // Window 2, state 6 and three slots. The length of an unknown component cannot be known, so
    // nothing after it can be found, not even the readable third item.
    content.varint(2).varint(6).varint(3);
    plain_item(content, 812, 1);
    unreadable_item(content);
    plain_item(content, 4, 1);
    ASSERT_TRUE(feed(state, handler, 18, content));
    ASSERT_TRUE(feed(state, handler, 75, TestBytes().varint(1).varint(9).varint(5)));

    // The tree gives one notice, and the slots give a notice followed by the partial content. The
    // recipe book gives no event; its text goes to the diagnostics.
    ASSERT_EQ(handler.events.size(), 3u);
    EXPECT_EQ(handler.events[0].get<SessionEvent::Notice>()->text,
              "Commandolijst niet te lezen: commandoboom: verwijzing buiten de boom");
    EXPECT_EQ(handler.events[1].get<SessionEvent::Notice>()->text,
              "Niet alle voorwerpen te lezen: onbekend voorwerp-onderdeel 122");
    const auto* partial = handler.events[2].get<SessionEvent::ContainerContent>();
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->window_id, 2);
    ASSERT_EQ(partial->items.size(), 1u);
    EXPECT_EQ(partial->items[0].item_id, 812u);
    EXPECT_TRUE(partial->cursor.empty);
    // The line brings its own newline, so the receiver of the diagnostics must not add one.
    EXPECT_EQ(diagnostics, std::vector<std::string>{"receptenboek niet gelezen: onbekend soort recept: 5\n"});

    // A whole list reads the cursor item after it.
    TestBytes whole;
    // Window 1, state 7 and one slot. The first item, 1 with count 2, fills that slot; the second,
    // 5 with count 3, is the cursor.
    whole.varint(1).varint(7).varint(1);
    plain_item(whole, 1, 2);
    plain_item(whole, 5, 3);
    // Makes at(0) the new event. It also invalidates partial, which points into this vector and
    // must not be used from here on.
    handler.events.clear();
    ASSERT_TRUE(feed(state, handler, 18, whole));
    const auto* full = handler.events.at(0).get<SessionEvent::ContainerContent>();
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->cursor.item_id, 5u);
    EXPECT_EQ(full->cursor.count, 3);
}

TEST(SessionPlayRows, SoundDiagnosticsOnlyWithZarnDebug) {
    std::vector<SentPacket> sent;
    PlayState state = recording_play_state(sent);
    std::vector<std::string> diagnostics;
    state.diagnostics = [&](std::string_view line) { diagnostics.emplace_back(line); };
    RecordingHandler handler;
    // Sound 7, category 4, x = 17, y = 512 and nothing of z.
    TestBytes cut;
    // The sound id is written plus one, because 0 announces an inline name: 8 stands for sound 7.
    // With two one-byte varints and two integers the body is 1 + 1 + 4 + 4 = 10 bytes, all of
    // which appear in the printed line.
    cut.varint(8).varint(4).i32(17).i32(512);
    TestBytes long_cut;  // an inline name of 60 bytes, then nothing
    long_cut.varint(0).varint(60);
    // Only 50 of the 60 announced bytes follow, so the body is 52 bytes long. The letters start
    // again at 'a' after 26.
    for (int i = 0; i < 50; ++i) long_cut.u8(static_cast<uint8_t>('a' + i % 26));

    ASSERT_TRUE(env_unset("ZARN_DEBUG"));
    ASSERT_TRUE(feed(state, handler, 119, cut));
    EXPECT_TRUE(diagnostics.empty());
    // The same state was silent just before and prints now, so the variable is looked up when a
    // packet fails and not once at the start.
    ASSERT_TRUE(env_set("ZARN_DEBUG", ""));
    ASSERT_TRUE(feed(state, handler, 119, cut));
    ASSERT_TRUE(feed(state, handler, 118, cut));  // the entity form never prints
    ASSERT_TRUE(feed(state, handler, 119, long_cut));
    // The environment belongs to the whole process, so it is restored before the size check below,
    // which can leave the test early.
    ASSERT_TRUE(env_unset("ZARN_DEBUG"));
    EXPECT_TRUE(handler.events.empty());
    // Two lines from four cut packets: the first came while the variable was unset and the entity
    // form prints nothing.
    ASSERT_EQ(diagnostics.size(), 2u);
    EXPECT_EQ(diagnostics[0], "geluid niet gelezen: pakket is korter dan verwacht [08, 04, 00, 00, 00, 11, 00, 00, 02, 00]\n");
    // The dump stops after 48 bytes: the marker 00, the length 3c (60) and then 46 letters. The
    // last 4 bytes of the 52 are left out.
    std::string first48 = "[00, 3c";
    for (int i = 0; i < 46; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, ", %02x", 'a' + i % 26);
        first48 += hex;
    }
    // Only the end of the line is compared, so the error text before the dump is left open.
    EXPECT_TRUE(diagnostics[1].ends_with(first48 + "]\n")) << diagnostics[1];
}

TEST(SessionPlayRows, AttributesOfTheOwnPlayerAndItemTagsOnly) {
    std::vector<SentPacket> sent;
    PlayState state = recording_play_state(sent);
    RecordingHandler handler;
    // One attribute, id 5, with base 4 and one modifier of 2 whose operation 0 adds: 4 + 2 = 6.
    auto attributes = [](int32_t entity) {
        TestBytes b;
        b.varint(entity).varint(1).varint(5).f64(4.0).varint(1).string("zarn:m").f64(2.0).varint(0);
        return b;
    };
    // Dropped and not kept for later: setting the id to 17 afterwards does not bring these
    // attributes back, so one event remains out of three packets.
    ASSERT_TRUE(feed(state, handler, 134, attributes(17)));  // no own entity yet
    state.own_entity_id = 17;
    ASSERT_TRUE(feed(state, handler, 134, attributes(18)));
    ASSERT_TRUE(feed(state, handler, 134, attributes(17)));
    auto found = handler.all<SessionEvent::Attributes>();
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0]->attributes.size(), 1u);
    EXPECT_EQ(found[0]->attributes[0].value, 6.0);

    TestBytes blocks_only;
    // Tags without an item registry give no event at all, not an empty one.
    blocks_only.varint(1).string("minecraft:block").varint(1).string("minecraft:logs").varint(1).varint(4);
    TestBytes with_items;
    // The block registry with zero tags has to be stepped over to reach the items. The registry is
    // named "item" without a namespace and is still recognised, and the tag loses its "minecraft:"
    // prefix, so it is found as "planks".
    with_items.varint(2).string("minecraft:block").varint(0).string("item").varint(1).string("minecraft:planks").varint(2).varint(5).varint(6);
    ASSERT_TRUE(feed(state, handler, 137, blocks_only));
    ASSERT_TRUE(feed(state, handler, 137, with_items));
    auto tags = handler.all<SessionEvent::ItemTags>();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0]->tags.at("planks"), (std::vector<int32_t>{5, 6}));
}

TEST(SessionPlayRows, EntityPacketsComeBeforeTheTable) {
    std::vector<SentPacket> sent;
    PlayState state = recording_play_state(sent);
    RecordingHandler handler;
    // Move of entity 40 by one block in x: step word 1, then three shorts.
    ASSERT_TRUE(feed(state, handler, 54, TestBytes().varint(40).varint(1).i16(4096).i16(0).i16(0)));
    // The entity event stays the session's own: permission first for the own entity.
    state.own_entity_id = 17;
    // Status 28 for the own entity means level 28 - 24 = 4. This one packet gives two events,
    // which makes three together with the move.
    ASSERT_TRUE(feed(state, handler, 34, TestBytes().i32(17).u8(28)));
    ASSERT_EQ(handler.events.size(), 3u);
    const auto* move = handler.events[0].get<SessionEvent::Entity>();
    ASSERT_NE(move, nullptr);
    const auto* delta = std::get_if<EntityPacket::Move>(&move->packet.value);
    ASSERT_NE(delta, nullptr);
    EXPECT_EQ(delta->entity_id, 40);
    // Movement is sent in steps of 1/4096 block, so 4096 gives exactly 1.0.
    EXPECT_EQ(delta->dx, 1.0);
    EXPECT_EQ(handler.events[1].get<SessionEvent::PermissionLevel>()->level, 4);
    EXPECT_NE(handler.events[2].get<SessionEvent::Entity>(), nullptr);
}

}  // namespace session_test
}  // namespace
