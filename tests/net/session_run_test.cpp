/*
 * Runs whole client sessions against Python servers started as child processes, over a local
 * connection, and checks the results once each session has returned. run_play_scenario starts a
 * scenario server, runs session_run to its end, waits for the server and then looks for the
 * verdict in its record. The tests go on to compare the returned end text or error, the events in
 * the RecordingHandler and the shared handles it was given at play start. Those handles stay
 * readable after the session because the handler keeps its own copy.
 */
#include "net/session.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/scripted_peer.h"
#include "session_recording.h"
#include "net/session_stages.h"
#include "support/platform_skip.h"
#include "support/test_paths.h"

namespace {
namespace session_run_test {

// Runs the whole session against a scenario of the scripted play server, which checks
// every byte the client sends; its verdict is the last line of its record.
Result<std::string> run_play_scenario(const char* scenario, RecordingHandler& handler) {
    // Declared before the peer, so it is destroyed after it and the path outlives the object that
    // runs the server.
    ScratchFile record;
    std::optional<ScriptedPeer> peer = start_peer(
        "python3", {test_source_path("/tests/tools/play_scenarios.py"), scenario, "--seconds", "20",
                    "--record", record.path.string()});
    // A failed start comes back as an error; the ASSERT_TRUE on the result in each caller turns it
    // into a failed test with this message.
    if (!peer) return other_error("the scripted play server did not start");
    Result<std::string> end = session_run("127.0.0.1", peer->port, "tester", handler, session_default_stages(),
                                           std::make_shared<ClientSettings>());
    // The verdict is the last line the server writes, so the record is read only after the server
    // has finished.
    peer->wait();
    const std::vector<std::string> lines = record.lines();
    // Searches every line for the quoted word, so other fields on the verdict line do not matter.
    // An empty record gives false.
    const bool ok = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("\"scenario_ok\"") != std::string::npos;
    });
    // ASSERT_TRUE cannot be used here, because it returns without a value from a function that
    // must return a Result. With EXPECT_TRUE the test is marked as failed, the whole record is
    // printed and the caller still gets the session's end.
    EXPECT_TRUE(ok) << testing::PrintToString(lines);
    return end;
}

// The handles are checked after the session has ended, so the values are the last ones it left
// there, not those at play start.
TEST(SessionRun, PlayStartsOnceAndEndsWithPlayCleared) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted play server)");
    RecordingHandler handler;
    Result<std::string> end = run_play_scenario("play", handler);
    ASSERT_TRUE(end) << end.error().message;

    // The reconfiguration does not start play a second time.
    ASSERT_EQ(handler.play_starts.size(), 1u);
    // A reference into the handler's vector, valid because the session is over and nothing is
    // added to play_starts any more.
    const SessionHandles& handles = handler.play_starts[0];
    EXPECT_FALSE(handles.in_play->load());
    // Answering a position does not lower this count: in the position test of session_test.cpp
    // three answered positions leave 3. A value of 2 therefore means two position packets.
    EXPECT_EQ(handles.pending_teleports->load(), 2u);
    {
        // The lock covers all fields together, so x and yaw belong to the same position. The
        // braces release it before the checks that follow.
        std::lock_guard guard(handles.sent_position->lock);
        EXPECT_EQ(handles.sent_position->x, 8.5);
        EXPECT_EQ(handles.sent_position->yaw, 45.0);
    }
    // What the session kept for the game, from the configuration and the respawn.
    EXPECT_EQ(shared_text_get(*handles.server_brand), "Zarnconfig");
    EXPECT_EQ(shared_text_get(handles.dimension->name), "minecraft:the_nether");
    EXPECT_EQ(handles.dimension->flat_world.load(), 1);
    // After the session the shared writer refuses to send.
    EXPECT_FALSE(conn_send_packet(*handles.conn_writer, 28, std::vector<uint8_t>(8)));

    // all() returns pointers into handler.events, which would dangle if another event were added.
    // They are taken only after the session has returned.
    auto dimensions = handler.all<SessionEvent::Dimension>();
    ASSERT_EQ(dimensions.size(), 2u);  // join game, then respawn
    EXPECT_EQ(dimensions[0]->hashed_seed, 1234);
    EXPECT_EQ(dimensions[1]->hashed_seed, 99);
    // One for the configuration after login and one for the reconfiguration, while play_starts
    // above stays at one.
    EXPECT_EQ(handler.all<SessionEvent::ConfigurationDone>().size(), 2u);
    EXPECT_EQ(handler.all<SessionEvent::PlayerEntityId>().at(0)->entity_id, 17);
}

// Filters twice: first the session events that carry an entity packet, then those whose variant
// holds the wanted Packet. Order of arrival is kept, no match gives an empty vector, and the
// pointers live only as long as handler.events is unchanged.
template <class Packet>
std::vector<const Packet*> entity_packets(const RecordingHandler& handler) {
    std::vector<const Packet*> found;
    for (const SessionEvent::Entity* entity : handler.all<SessionEvent::Entity>()) {
        if (const Packet* packet = std::get_if<Packet>(&entity->packet.value)) found.push_back(packet);
    }
    return found;
}

// The values of the events the printer does not show, from packets the test server
// encodes on its own from the packet layouts (the printed ones are checked by the
// join test of the printer).
TEST(SessionRun, EveryPlayKindBecomesItsEvent) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted play server)");
    RecordingHandler handler;
    Result<std::string> end = run_play_scenario("play-every-kind", handler);
    ASSERT_TRUE(end) << end.error().message;
    // A disconnect by the server is a normal end: its text is the value of the result, not an
    // error.
    EXPECT_EQ(end.value(), "Tot ziens");

    // The brand arrives after play has started, yet it shows in the handles given out at the
    // start, because both sides share the same object. Here and below, at(0) throws when an event
    // is missing, which fails the test instead of reading outside the vector.
    EXPECT_EQ(shared_text_get(*handler.play_starts.at(0).server_brand), "Zarntest");  // sent in play
    ASSERT_EQ(handler.all<SessionEvent::ServerFeatures>().size(), 1u);
    EXPECT_EQ(handler.all<SessionEvent::ServerFeatures>()[0]->names, (std::vector<std::string>{"minimap", "zoom"}));
    auto spawns = entity_packets<EntityPacket::Spawn>(handler);
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0]->entity_type, 150);
    EXPECT_EQ(spawns[0]->yaw, 90.0f);
    EXPECT_EQ(spawns[0]->z, 2.0);
    auto moves = entity_packets<EntityPacket::Move>(handler);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0]->dx, 1.0);
    EXPECT_EQ(moves[0]->dz, -1.0);
    EXPECT_TRUE(moves[1]->has_rotation);
    EXPECT_EQ(moves[1]->yaw, 90.0f);
    EXPECT_EQ(entity_packets<EntityPacket::Rotate>(handler).at(0)->yaw, -90.0f);
    EXPECT_EQ(entity_packets<EntityPacket::Teleport>(handler).size(), 2u);  // position sync and teleport
    EXPECT_EQ(entity_packets<EntityPacket::SetData>(handler).at(0)->values.size(), 2u);
    EXPECT_EQ(entity_packets<EntityPacket::Equipment>(handler).at(0)->items.size(), 2u);
    EXPECT_EQ(entity_packets<EntityPacket::PlayerInfoUpdate>(handler).at(0)->entries.at(0).name, "Alex");
    EXPECT_EQ(entity_packets<EntityPacket::PlayerInfoRemove>(handler).size(), 1u);
    EXPECT_EQ(entity_packets<EntityPacket::Passengers>(handler).at(0)->passenger_ids, std::vector<int32_t>{41});
    EXPECT_EQ(entity_packets<EntityPacket::Link>(handler).at(0)->other_entity_id, 41);
    EXPECT_EQ(entity_packets<EntityPacket::TakeItem>(handler).at(0)->count, 1);
    EXPECT_EQ(entity_packets<EntityPacket::Event>(handler).at(0)->status, 26);
    EXPECT_EQ(handler.all<SessionEvent::PermissionLevel>().at(0)->level, 2);

    auto changes = handler.all<SessionEvent::BlockChanges>();
    ASSERT_EQ(changes.size(), 2u);
    // Negative coordinates show that the sign survives decoding: -1 in a 26-bit field read without
    // its sign would be 67108863.
    EXPECT_EQ(changes[0]->changes, (std::vector<BlockChange>{{-1, 70, 3, 9}}));
    EXPECT_EQ(changes[1]->changes, (std::vector<BlockChange>{{-13, 7, 37, 9}}));
    // The two values differ, so a swap of x and z would be noticed; the wire carries z first.
    EXPECT_EQ(handler.all<SessionEvent::ChunkUnload>().at(0)->chunk_x, 5);
    EXPECT_EQ(handler.all<SessionEvent::ChunkUnload>().at(0)->chunk_z, -3);
    EXPECT_EQ(handler.all<SessionEvent::WorldTime>().at(0)->time, 6000);
    EXPECT_EQ(handler.all<SessionEvent::GameMode>().at(1)->game_mode, 2);  // join game, then game event 3
    EXPECT_EQ(handler.all<SessionEvent::Abilities>().at(0)->may_fly, true);
    EXPECT_EQ(handler.all<SessionEvent::Experience>().at(0)->total, 40);
    EXPECT_EQ(handler.all<SessionEvent::HeldSlot>().at(0)->slot, 4);
    EXPECT_EQ(handler.all<SessionEvent::EffectAdded>().at(0)->duration, 600);
    EXPECT_EQ(handler.all<SessionEvent::EffectRemoved>().at(0)->effect_id, 1);
    EXPECT_EQ(handler.all<SessionEvent::InventorySlot>().at(0)->slot, 36);
    EXPECT_EQ(handler.all<SessionEvent::InventorySlot>().at(0)->item.item_id, 812u);
    EXPECT_EQ(handler.all<SessionEvent::ContainerProperty>().at(0)->value, 200);
    EXPECT_EQ(handler.all<SessionEvent::CloseContainer>().at(0)->window_id, 1);
    EXPECT_EQ(handler.all<SessionEvent::BlockBreakProgress>().at(0)->stage, 5);
    EXPECT_EQ(handler.all<SessionEvent::BlockChangeAck>().at(0)->sequence, 3);
    EXPECT_EQ(handler.all<SessionEvent::OpenBook>().size(), 1u);
    EXPECT_EQ(handler.all<SessionEvent::Subtitle>().at(0)->text, "Onder");
    EXPECT_EQ(handler.all<SessionEvent::TitleTimes>().at(0)->stay, 70);
    EXPECT_EQ(handler.all<SessionEvent::ClearTitles>().size(), 1u);
    EXPECT_EQ(handler.all<SessionEvent::StopSound>().at(0)->name, "ambient.cave");
    EXPECT_EQ(handler.all<SessionEvent::RecipesRemoved>().at(0)->display_ids, std::vector<int32_t>{7});
    EXPECT_EQ(handler.all<SessionEvent::PlaceGhostRecipe>().at(0)->container_id, 1);
    EXPECT_EQ(handler.all<SessionEvent::EntitySound>().at(0)->sound.entity_id, 17);
    EXPECT_TRUE(handler.all<SessionEvent::DeathMessage>().empty());  // the respawn screen is off
    const auto* explosion = handler.all<SessionEvent::Explosion>().at(0);
    // Knockback and the second cost further on may be absent, so both are asserted before they are
    // dereferenced.
    ASSERT_TRUE(explosion->explosion.knockback);
    EXPECT_EQ(explosion->explosion.knockback->y, 0.5);
    EXPECT_EQ(explosion->explosion.sound, "ambient.cave");
    // Base 4 with +2 (add) and +0.5 (multiply base): 1.5 x 6.
    const auto* attributes = handler.all<SessionEvent::Attributes>().at(0);
    ASSERT_EQ(attributes->attributes.size(), 1u);
    EXPECT_EQ(attributes->attributes[0].id, 5);
    EXPECT_EQ(attributes->attributes[0].value, 9.0);
    const auto* offers = handler.all<SessionEvent::MerchantOffers>().at(0);
    ASSERT_EQ(offers->offers.size(), 1u);
    EXPECT_EQ(offers->offers[0].cost.item_id, 388u);
    ASSERT_TRUE(offers->offers[0].second_cost);
    EXPECT_EQ(offers->offers[0].second_cost->count, 4);
    EXPECT_TRUE(offers->regular_villager && offers->can_restock);
    EXPECT_EQ(handler.all<SessionEvent::Dimension>().size(), 2u);
}

// A server that logs in and then trickles a configuration frame, one byte at a time
// within the read time-out: the setup's deadline ends the session with its message.
TEST(SessionRun, TricklingConfigurationEndsAtTheSetupDeadline) {
    ZARN_SKIP_ON_WINDOWS("starts python3 (the scripted server)");
    std::optional<ScriptedPeer> server = start_test_server("login-trickle");
    ASSERT_TRUE(server);
    RecordingHandler handler;
    // Only the deadline differs from the other runs. The 1000 ms given here come back as "1 s" in
    // the expected message, so the two must change together.
    Result<std::string> end = session_run("127.0.0.1", server->port, "tester", handler,
                                          session_default_stages(std::chrono::milliseconds(1000)),
                                          std::make_shared<ClientSettings>());
    ASSERT_FALSE(end.ok());
    EXPECT_EQ(end.error().message, "time-out: de server antwoordde niet binnen 1 s");
    // Play starts only after a finished configuration, which this server never delivers.
    EXPECT_TRUE(handler.play_starts.empty());
}

}  // namespace session_run_test
}  // namespace
