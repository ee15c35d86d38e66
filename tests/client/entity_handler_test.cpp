// Entity events on their whole road inside the client: session event, the game
// handler on the network thread, the game channel, and the entity store on the game
// thread.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "world/entity_store_fixture.h"
#include "client/game_drain.h"
#include "client/game_log.h"
#include "client/game_state.h"
#include "client/session_forward.h"

namespace {

// Joins both ends of the game channel on one thread: the handler fills it as the network thread
// would, then deliver empties it as the game thread would. The store comes from the base fixture
// and is lent to the game only during a delivery, so tests inspect store and not game.entities.
class EntityHandlerTest : public EntityStoreTest {
protected:
    // The sender moves into the handler, while the receiver stays a member so that a test can
    // close it and play a game thread that has gone.
    EntityHandlerTest() {
        auto [sender, receiver_end] = channel_new<GameMessage>();
        receiver = std::move(receiver_end);
        handler.game_channel = std::move(sender);
    }

    // Sends the events through the handler, then applies the channel's messages as the
    // game thread does, with the store as the game's. Returns how many messages were
    // not the store's.
    size_t deliver(std::vector<SessionEvent> events) {
        // The whole batch is sent before the first message is read, so nothing drains the channel
        // meanwhile. Messages are then applied in the order the events were given.
        for (SessionEvent& event : events) game_on_session_event(handler, std::move(event));
        // From here until the move back, store is a moved-from object. Anything that reads it,
        // such as a case's check, has to wait until deliver returns.
        game.entities = std::move(store);
        size_t others = 0;
        while (auto message = receiver.poll()) {
            // The condition adds 1 for a message that is neither an entity update nor the local
            // player's id. It is tested before the next line moves the message away.
            others += !message->get<GameMessage::EntityUpdate>() && !message->get<GameMessage::LocalEntityId>();
            apply_game_message(game, std::move(*message));
        }
        store = std::move(game.entities);
        return others;
    }
    // Wraps a single event for the batch version. The vector is filled with push_back because an
    // initializer list would copy the event instead of moving it.
    size_t deliver(SessionEvent event) {
        std::vector<SessionEvent> events;
        events.push_back(std::move(event));
        return deliver(std::move(events));
    }

    GameChannelReceiver receiver;
    GameEventHandler handler;
    GameState game = game_state_new(nullptr, ChannelSender<MeshJob>(), "tester");
    // The game's log lines of the other messages go nowhere.
    struct QuietLog {
        // As the last member, this redirect starts after the game state is built and, since
        // members are destroyed in reverse, ends before the others go.
        GameLogTarget before = game_log_redirect({});
        ~QuietLog() { game_log_redirect(std::move(before)); }
    } quiet_log;
};

SessionEvent entity_event(EntityPacket packet) { return SessionEvent::Entity{std::move(packet)}; }

// A uuid of 0 asks for a default made from the id: id 7 gets uuid_of(507). Tests that join an
// entity with player info pass their own number, since both sides must carry the same uuid.
SessionEvent spawn_event(const std::vector<EntityType>& types, int32_t id, const char* type, Vec3d at,
                         uint64_t uuid = 0) {
    // The braces initialise the fields that are not set below, so no spawn carries leftover
    // values.
    EntityPacket::Spawn s{};
    s.entity_id = id;
    s.entity_type = type_id(types, type);
    s.uuid = uuid_of(uuid ? uuid : 500 + static_cast<uint64_t>(id));
    s.x = at.x, s.y = at.y, s.z = at.z;
    return entity_event({s});
}

// Sends one synced value at one index; the event replaces nothing else by itself, so a case can
// set several values with several events.
SessionEvent data_event(int32_t id, uint8_t index, EntityDataValue value) {
    EntityPacket::SetData set;
    set.entity_id = id;
    set.values.push_back({index, std::move(value)});
    return entity_event({std::move(set)});
}

// The cases run in order against one store that is not reset in between. Each therefore spawns
// under ids of its own, from 1 to 11, and a new case must not reuse an id or disturb the pickup
// and player counts that later checks rely on.
TEST_F(EntityHandlerTest, EventTable) {
    struct Case {
        const char* what;
        std::function<std::vector<SessionEvent>()> events;
        std::function<void()> check;
    };
    // The reference stays valid across deliveries because the store member itself stays in place;
    // only its contents move out and back. Events are built before deliver moves them, so the type
    // list is filled when spawn_event searches it.
    const std::vector<EntityType>& types = store.types;
    std::vector<Case> cases;
    // The cow's value at index 3 must not survive: the second spawn replaces the entity outright,
    // leaving a zombie at its own position with empty data.
    cases.push_back({"spawn, then a spawn of another type under the same id",
                     [&] {
                         std::vector<SessionEvent> e;
                         e.push_back(spawn_event(types, 1, "cow", {1, 64, 1}));
                         e.push_back(data_event(1, 3, float_value(2)));
                         e.push_back(spawn_event(types, 1, "zombie", {2, 64, 2}));
                         return e;
                     },
                     [&] {
                         EXPECT_EQ(entity(1).type_name, "zombie");
                         EXPECT_EQ(entity(1).pos, (Vec3d{2, 64, 2}));
                         EXPECT_TRUE(entity(1).data.empty());
                     }});
    // Id 999 was not spawned. Its presence in the list must not stop the removal of id 2.
    cases.push_back({"removal of known and unknown ids",
                     [&] {
                         std::vector<SessionEvent> e;
                         e.push_back(spawn_event(types, 2, "pig", {}));
                         e.push_back(entity_event({EntityPacket::RemoveEntities{{2, 999}}}));
                         return e;
                     },
                     [&] { EXPECT_FALSE(store.entities.contains(2)); }});
    // Zero health at index 9 already marks the death, and the status event that follows must leave
    // died_at standing. The exact comparison with now() relies on the fixture's clock not moving
    // between delivery and check.
    cases.push_back({"death by health, then the death status",
                     [&] {
                         std::vector<SessionEvent> e;
                         e.push_back(spawn_event(types, 3, "skeleton", {}));
                         e.push_back(data_event(3, 9, float_value(0)));
                         e.push_back(entity_event({EntityPacket::Event{3, 3}}));
                         return e;
                     },
                     [&] {
                         EXPECT_EQ(entity(3).died_at, now());
                         EXPECT_EQ(entity(3).status->first, 3);
                     }});
    // Entity 1, left over from the first case, takes 2 of the 5 items, so a stack of 3 stays in
    // the world and one pickup naming entity 1 is recorded.
    cases.push_back({"partial pickup of a stack",
                     [&] {
                         std::vector<SessionEvent> e;
                         e.push_back(spawn_event(types, 4, "item", {}));
                         e.push_back(data_event(4, 8, item_value(5)));
                         e.push_back(entity_event({EntityPacket::TakeItem{4, 1, 2}}));
                         return e;
                     },
                     [&] {
                         EXPECT_EQ(std::get<EntityDataValue::Item>(entity(4).data.at(8).value).stack.count, 3);
                         ASSERT_EQ(store.pickups.size(), 1u);
                         EXPECT_EQ(store.pickups[0].pickup->second, 1);
                     }});
    cases.push_back({"passengers mount, then all dismount",
                     [&] {
                         std::vector<SessionEvent> e;
                         e.push_back(spawn_event(types, 5, "oak_boat", {}));
                         e.push_back(spawn_event(types, 6, "villager", {}));
                         e.push_back(entity_event({EntityPacket::Passengers{5, {6}}}));
                         return e;
                     },
                     [&] {
                         EXPECT_EQ(entity(6).vehicle, 5);
                         // A passenger list replaces the previous one, so an empty list means that
                         // villager 6 gets off. Delivering again inside a check works because the
                         // store is back by then.
                         deliver(entity_event({EntityPacket::Passengers{5, {}}}));
                         EXPECT_FALSE(entity(6).vehicle);
                     }});
    // The two moves add up: x is 0 + 0.5 + 0.5 = 1 and y is 64 + 0.25 = 64.25, values a double
    // holds exactly. The first move's false flag marks its angles as absent. Yaw and head yaw are
    // checked as targets, pitch as the current value.
    cases.push_back({"relative moves with and without rotation, head rotation, velocity",
                     [&] {
                         std::vector<SessionEvent> e;
                         e.push_back(spawn_event(types, 7, "wolf", {0, 64, 0}));
                         e.push_back(entity_event({EntityPacket::Move{7, 0.5, 0, 0, false, 0, 0}}));
                         e.push_back(entity_event({EntityPacket::Move{7, 0.5, 0.25, 0, true, 45, -10}}));
                         e.push_back(entity_event({EntityPacket::HeadRotation{7, 60}}));
                         e.push_back(entity_event({EntityPacket::Velocity{7, 0, 0.42, 0}}));
                         return e;
                     },
                     [&] {
                         EXPECT_EQ(entity(7).server_pos, (Vec3d{1, 64.25, 0}));
                         EXPECT_EQ(entity(7).yaw_target, 45);
                         EXPECT_EQ(entity(7).pitch, -10);
                         EXPECT_EQ(entity(7).head_yaw_target, 60);
                         EXPECT_EQ(entity(7).velocity, (Vec3d{0, 0.42, 0}));
                     }});
    // Flags 0 set the values outright: position 10, 70, 10 and yaw 90. With 0x0f the second
    // teleport adds to those targets, giving 10 + 1, 70 + 0, 10 - 1 and yaw 90 + 10 = 100.
    cases.push_back({"teleport, absolute and relative",
                     [&] {
                         std::vector<SessionEvent> e;
                         e.push_back(spawn_event(types, 8, "horse", {3, 64, 3}));
                         e.push_back(entity_event({EntityPacket::Teleport{8, 10, 70, 10, 90, 0, 0}}));
                         e.push_back(entity_event({EntityPacket::Teleport{8, 1, 0, -1, 10, 0, 0x0f}}));
                         return e;
                     },
                     [&] {
                         EXPECT_EQ(entity(8).target_pos, (Vec3d{11, 70, 9}));
                         EXPECT_EQ(entity(8).yaw_target, 100);
                     }});
    cases.push_back({"synced data and equipment",
                     [&] {
                         std::vector<SessionEvent> e;
                         e.push_back(spawn_event(types, 9, "zombie", {}));
                         e.push_back(data_event(9, 16, EntityDataValue{EntityDataValue::Boolean{true}}));
                         EntityPacket::Equipment equipment;
                         equipment.entity_id = 9;
                         equipment.items.push_back({5, item_stack_of(900, 1)});
                         e.push_back(entity_event({std::move(equipment)}));
                         return e;
                     },
                     [&] {
                         EXPECT_TRUE(entity_data_get_flag(entity(9), 16));
                         EXPECT_EQ(entity(9).equipment[5].item_id, 900u);
                     }});
    // The join goes by uuid and must work in both orders. Entity 10 exists when the info for uuid
    // 70 arrives, while the info for uuid 71 has to wait in store.players until entity 11 spawns.
    cases.push_back({"player info joined with a player entity, before and after its spawn",
                     [&] {
                         std::vector<SessionEvent> e;
                         e.push_back(spawn_event(types, 10, "player", {}, 70));
                         PlayerInfoEntry a;
                         a.uuid = uuid_of(70);
                         a.name = "Steve";
                         PlayerInfoEntry b;
                         b.uuid = uuid_of(71);
                         b.name = "Alex";
                         e.push_back(entity_event({EntityPacket::PlayerInfoUpdate{{a, b}}}));
                         e.push_back(spawn_event(types, 11, "player", {}, 71));
                         return e;
                     },
                     [&] {
                         EXPECT_EQ(entity(10).name, "Steve");
                         EXPECT_EQ(entity(11).name, "Alex");
                         EXPECT_EQ(store.players.size(), 2u);
                     }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Zero means that every message these events produced was for the store. The trace above
        // names the case when this or its check fails.
        EXPECT_EQ(deliver(c.events()), 0u);
        c.check();
    }
}

TEST_F(EntityHandlerTest, LocalPlayerIdAndOtherEventsOfTheSession) {
    std::vector<SessionEvent> events;
    events.push_back(SessionEvent::PlayerEntityId{42});
    events.push_back(SessionEvent::EffectAdded{42, 1, 0, 200, 0});  // the HUD's, not the store's
    events.push_back(SessionEvent::Chat{"hallo"});
    // Of the three events only the player id is for the store, so the effect and the chat line
    // make 2.
    EXPECT_EQ(deliver(std::move(events)), 2u);
    EXPECT_EQ(store.local_player_id, 42);
    // Learning the local id creates no entity; the player appears only with the direct call below.
    EXPECT_TRUE(store.entities.empty());
    entity_store_ensure_player(store, 42, uuid_of(1), "Steve");
    EXPECT_EQ(entity(42).type_name, "player");
}

// With the receiver closed before sending, the handler has to cope with a channel nobody reads.
// The store still makes its trip through deliver and must come back empty.
TEST_F(EntityHandlerTest, WithTheGameThreadGoneNothingArrives) {
    receiver.close();
    deliver(spawn_event(store.types, 1, "cow", {}));
    EXPECT_TRUE(store.entities.empty());
}

}  // namespace
