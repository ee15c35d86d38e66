/*
 * Checks how the entity store turns server events into records, and how its per-frame step then
 * moves, turns and expires them. Most tests send events through the fixture, move the clock by
 * hand and call entity_store_expire_removed to bring the records up to that moment. A move or turn
 * sets a target, so the drawn position or yaw has to be read after that call. The clock and dt are
 * separate inputs: interpolation and pickup copies go by the clock, while yaws, walk strength and
 * player smoothing go by dt, so a test must set both to suit what it checks.
 */
#include "world/entity_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "entity_store_fixture.h"

namespace {

// NaN compares false with every number, so it is neither at or below 0 nor above it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(EntityStoreTest, SpawnFillsTheRecordAndASecondSpawnStartsItAfresh) {
    // The name is in the table before the spawn, and it is found by uuid for a cow just as for a
    // player.
    store.names_by_uuid[uuid_of(77)] = "Alex";
    EntityPacket::Spawn s{};
    s.entity_id = 5;
    s.entity_type = type_id(store.types, "cow");
    s.uuid = uuid_of(77);
    s.x = 1, s.y = 2, s.z = 3;
    s.velocity_x = 0.5;
    s.yaw = 90, s.pitch = 10, s.head_yaw = 45;
    s.data = 42;
    // The braces copy s into the packet, so the same s can be altered and sent again below.
    apply({s});
    Entity& cow = entity(5);
    EXPECT_EQ(cow.type_name, "cow");
    EXPECT_EQ(cow.width, 0.9f);
    EXPECT_EQ(cow.height, 1.4f);
    EXPECT_EQ(cow.name, "Alex");
    // All four positions start at the spawn point, so a new entity has nothing to interpolate and
    // does not slide in from the origin.
    for (const Vec3d& p : {cow.pos, cow.prev_pos, cow.target_pos, cow.server_pos}) EXPECT_EQ(p, (Vec3d{1, 2, 3}));
    EXPECT_EQ(cow.velocity, (Vec3d{0.5, 0, 0}));
    EXPECT_EQ(cow.body_yaw, 90);
    EXPECT_EQ(cow.yaw_target, 90);
    EXPECT_EQ(cow.head_yaw_target, 45);
    EXPECT_EQ(cow.spawn_data, 42);
    EXPECT_EQ(cow.spawned_at, now());
    EXPECT_EQ(cow.interp_duration, 0.15f);

    // Data, equipment and a hurt time are filled in here so that the second spawn has something to
    // drop.
    set_data(5, 3, float_value(1));
    EntityPacket::Equipment equipment;
    equipment.entity_id = 5;
    equipment.items.push_back({5, item_stack_of(1, 1)});
    apply({std::move(equipment)});
    apply({EntityPacket::Hurt{5}});
    // The uuid stays the same while its name changes, which shows that a spawn looks the name up
    // anew instead of keeping the old record's.
    store.names_by_uuid[uuid_of(77)] = "Steve";
    advance_ms(500);

    s.entity_type = type_id(store.types, "zombie");
    apply({s});
    Entity& zombie = entity(5);
    EXPECT_EQ(zombie.type_name, "zombie");
    EXPECT_TRUE(zombie.data.empty());
    EXPECT_TRUE(zombie.equipment[5].empty);
    EXPECT_FALSE(zombie.hurt_at);
    EXPECT_EQ(zombie.spawned_at, now());
    EXPECT_EQ(zombie.name, "Steve");
    EXPECT_EQ(store.entities.size(), 1u);
}

TEST_F(EntityStoreTest, TypeIndexOutsideTheTableGivesTheDefaultBox) {
    // One below the table, the first index past its end, and the largest value. The index is
    // stored as sent even though no type matches it.
    for (int32_t type : {-1, static_cast<int32_t>(store.types.size()), std::numeric_limits<int32_t>::max()}) {
        EntityPacket::Spawn s{};
        s.entity_id = 9;
        s.entity_type = type;
        apply({s});
        EXPECT_EQ(entity(9).type_name, "") << type;
        EXPECT_EQ(entity(9).width, 0.6f);
        EXPECT_EQ(entity(9).height, 1.8f);
        EXPECT_EQ(entity(9).type_index, type);
    }
}

// Id 2 is the subject of each event and has no record. Entity 1 appears only as the collector or
// the leash holder, which must not make it the one that changes.
TEST_F(EntityStoreTest, EventsForUnknownIdsChangeNothing) {
    spawn(1, "cow", {4, 5, 6});
    EntityPacket::SetData set;
    set.entity_id = 2;
    set.values.push_back({0, EntityDataValue{EntityDataValue::Byte{1}}});
    EntityPacket::Equipment equipment;
    equipment.entity_id = 2;
    equipment.items.push_back({0, item_stack_of(3, 1)});
    std::vector<EntityPacket> events = {
        {std::move(set)}, {std::move(equipment)}, {EntityPacket::Event{2, 3}}, {EntityPacket::Velocity{2, 1, 1, 1}},
        {EntityPacket::TakeItem{2, 1, 1}}, {EntityPacket::Link{2, 1}}, {EntityPacket::Move{2, 1, 1, 1, true, 5, 5}},
        {EntityPacket::Rotate{2, 1, 1}}, {EntityPacket::HeadRotation{2, 1}},
        {EntityPacket::Teleport{2, 1, 1, 1, 1, 1, 0}}, {EntityPacket::RemoveEntities{{2, 3}}},
        {EntityPacket::Hurt{2}}, {EntityPacket::Swing{2}}, {EntityPacket::Passengers{2, {3, 4}}}};
    for (EntityPacket& event : events) apply(std::move(event));
    // A size of 1 also shows that none of the events created a record for its unknown id.
    ASSERT_EQ(store.entities.size(), 1u);
    EXPECT_TRUE(store.pickups.empty());
    const Entity& cow = entity(1);
    EXPECT_EQ(cow.pos, (Vec3d{4, 5, 6}));
    EXPECT_FALSE(cow.vehicle);
    EXPECT_FALSE(cow.hurt_at);
    EXPECT_TRUE(cow.data.empty());
}

// For a zombie, a float at index 9 is its health: a value at or below 0 stamps died_at if it is
// unset, and one above 0 clears it. Status 3 stamps it too.
TEST_F(EntityStoreTest, HealthAndStatusMarkDeath) {
    spawn(1, "zombie");
    spawn(2, "item");
    set_data(1, 9, float_value(0));
    EntityTime died = now();
    EXPECT_EQ(entity(1).died_at, died);
    // The clock moves on so that a death stamped a second time would differ from the first.
    advance_ms(100);
    set_data(1, 9, float_value(-1));  // a second value at or below 0 keeps the first time
    apply({EntityPacket::Event{1, 3}});
    EXPECT_EQ(entity(1).died_at, died);
    EXPECT_EQ(entity(1).status, (std::pair<uint8_t, EntityTime>{3, now()}));
    // NaN passes neither the test for death nor the one for recovery, so the recorded time stays.
    set_data(1, 9, float_value(kNaN));
    EXPECT_EQ(entity(1).died_at, died);
    set_data(1, 9, float_value(20));
    EXPECT_FALSE(entity(1).died_at);
    // Health is 20 at this point, so it is the status alone that marks the death.
    apply({EntityPacket::Event{1, 3}});
    EXPECT_EQ(entity(1).died_at, now());

    // Index 9 of an item is its stack's data, not health; an Int there is not health either.
    set_data(2, 9, float_value(0));
    EXPECT_FALSE(entity(2).died_at);
    // The value is stored all the same; only its reading as health depends on the entity type.
    EXPECT_TRUE(entity_data_get(entity(2), 9));
    spawn(3, "zombie");
    set_data(3, 9, EntityDataValue{EntityDataValue::Int{0}});
    EXPECT_FALSE(entity(3).died_at);
}

TEST_F(EntityStoreTest, PickupsLeaveTheRestOfAStackAndKeepACopyForTheAnimation) {
    spawn(1, "item");
    set_data(1, 8, item_value(5));
    // The fields are the item's id, the collector's id and the count taken. 2 of 5 go, so the
    // entity keeps 3.
    apply({EntityPacket::TakeItem{1, 99, 2}});
    ASSERT_EQ(store.pickups.size(), 1u);
    // The copy is made before the count is reduced, so it still shows the full stack of 5.
    const auto& copy_item = std::get<EntityDataValue::Item>(store.pickups[0].data.at(8).value);
    EXPECT_EQ(copy_item.stack.count, 5);
    EXPECT_EQ(store.pickups[0].pickup, (std::pair<EntityTime, int32_t>{now(), 99}));
    EXPECT_EQ(std::get<EntityDataValue::Item>(entity(1).data.at(8).value).stack.count, 3);

    // 3 - 3 leaves nothing, so the entity goes, and its copy joins the first one.
    apply({EntityPacket::TakeItem{1, 99, 3}});  // all that is left
    EXPECT_FALSE(store.entities.contains(1));
    EXPECT_EQ(store.pickups.size(), 2u);

    // An orb stays in the store after a pickup, while an arrow, which has no stack to count down,
    // is removed. Both leave a copy, which brings the total to 2 + 1 + 1 = 4.
    spawn(2, "experience_orb");
    apply({EntityPacket::TakeItem{2, 99, 1}});
    EXPECT_TRUE(store.entities.contains(2));
    spawn(3, "arrow");
    apply({EntityPacket::TakeItem{3, 99, 1}});
    EXPECT_FALSE(store.entities.contains(3));
    ASSERT_EQ(store.pickups.size(), 4u);
    EXPECT_EQ(store.pickups[3].type_name, "arrow");

    // Copies last 0.15 s.
    advance_ms(149);
    entity_store_expire_removed(store, 0.016f);
    EXPECT_EQ(store.pickups.size(), 4u);
    advance_ms(1);
    entity_store_expire_removed(store, 0.016f);
    EXPECT_TRUE(store.pickups.empty());
}

TEST_F(EntityStoreTest, ExtremePickupCountsSaturate) {
    spawn(1, "item");
    set_data(1, 8, item_value(5));
    // 5 - (-2147483648) is 2147483653, which is above the int32_t maximum of 2147483647, so the
    // count stops at that maximum.
    apply({EntityPacket::TakeItem{1, 2, std::numeric_limits<int32_t>::min()}});
    EXPECT_EQ(std::get<EntityDataValue::Item>(entity(1).data.at(8).value).stack.count,
              std::numeric_limits<int32_t>::max());
    // Taking -1 from a count already at the maximum would go one past it, so it stays where it is.
    apply({EntityPacket::TakeItem{1, 2, -1}});
    EXPECT_EQ(std::get<EntityDataValue::Item>(entity(1).data.at(8).value).stack.count,
              std::numeric_limits<int32_t>::max());
}

TEST_F(EntityStoreTest, PassengersMountDismountAndCyclesStayHarmless) {
    spawn(1, "minecart");
    spawn(2, "zombie");
    spawn(3, "pig");
    // 404 has no record and is passed over without keeping the others from mounting.
    apply({EntityPacket::Passengers{1, {2, 3, 404}}});
    EXPECT_EQ(entity(2).vehicle, 1);
    EXPECT_EQ(entity(3).vehicle, 1);
    // A passenger list is the whole new state, not an addition: 2 is missing from it and so
    // dismounts, and an empty list dismounts everyone.
    apply({EntityPacket::Passengers{1, {3}}});
    EXPECT_FALSE(entity(2).vehicle);
    EXPECT_EQ(entity(3).vehicle, 1);
    apply({EntityPacket::Passengers{1, {}}});
    EXPECT_FALSE(entity(3).vehicle);

    // A rides B rides A, and one rides itself: stored as told, and every operation
    // still finishes.
    apply({EntityPacket::Passengers{1, {2}}});
    apply({EntityPacket::Passengers{2, {1}}});
    apply({EntityPacket::Passengers{3, {3}}});
    EXPECT_EQ(entity(1).vehicle, 2);
    EXPECT_EQ(entity(2).vehicle, 1);
    EXPECT_EQ(entity(3).vehicle, 3);
    advance_ms(50);
    entity_store_expire_removed(store, 0.05f);
    apply({EntityPacket::RemoveEntities{{1}}});
    EXPECT_EQ(entity(2).vehicle, 1);  // a passenger of a removed vehicle keeps the id
}

TEST_F(EntityStoreTest, LeashHolderAboveZeroOnly) {
    spawn(1, "cow");
    // Holder 7 has no record here; the id is stored as sent, without a lookup.
    apply({EntityPacket::Link{1, 7}});
    EXPECT_EQ(entity(1).leash_holder, 7);
    apply({EntityPacket::Link{1, 0}});
    EXPECT_FALSE(entity(1).leash_holder);
    // The leash is put back first so that the negative id has something to clear.
    apply({EntityPacket::Link{1, 7}});
    apply({EntityPacket::Link{1, -3}});
    EXPECT_FALSE(entity(1).leash_holder);
}

TEST_F(EntityStoreTest, MovesAddToTheServerPositionAndInterpolateFromTheDrawnOne) {
    spawn(1, "cow", {10, 64, 10});
    spawn(2, "arrow", {0, 70, 0});
    // The fields are the id, the three position steps, whether a rotation is carried, then yaw and
    // pitch. The steps give x 10 + 1 = 11 and z 10 - 2 = 8.
    apply({EntityPacket::Move{1, 1, 0, -2, false, 33, 44}});
    // This reference is used across later events and frames, which works here because nothing is
    // spawned or removed after it is taken.
    const Entity& cow = entity(1);
    EXPECT_EQ(cow.server_pos, (Vec3d{11, 64, 8}));
    EXPECT_EQ(cow.target_pos, (Vec3d{11, 64, 8}));
    EXPECT_EQ(cow.prev_pos, (Vec3d{10, 64, 10}));
    EXPECT_EQ(cow.interp_duration, 0.15f);
    EXPECT_EQ(cow.yaw_target, 0);  // no rotation in the packet
    apply({EntityPacket::Move{2, 0, 0, 1, true, 33, 44}});
    // An arrow covers a move in 0.05 s where a cow takes 0.15 s.
    EXPECT_EQ(entity(2).interp_duration, 0.05f);
    EXPECT_EQ(entity(2).yaw_target, 33);
    EXPECT_EQ(entity(2).pitch, 44);

    // 75 of 150 ms is half the way: x goes from 10 to 10.5 of 11, and z from 10 to 9 of 8.
    advance_ms(75);
    entity_store_expire_removed(store, 0.016f);
    EXPECT_NEAR(cow.pos.x, 10.5, 1e-6);
    EXPECT_NEAR(cow.pos.z, 9.0, 1e-6);
    // A second move mid-way starts from where the cow is drawn.
    apply({EntityPacket::Move{1, 1, 0, 0, false, 0, 0}});
    EXPECT_NEAR(cow.prev_pos.x, 10.5, 1e-6);
    // The step adds to the last server position, 11 + 1 = 12. Adding it to the drawn 10.5 would
    // give 11.5, and the entity would drift away from the server.
    EXPECT_EQ(cow.server_pos.x, 12);
    advance_ms(150);
    entity_store_expire_removed(store, 0.016f);
    EXPECT_EQ(cow.pos, (Vec3d{12, 64, 8}));
    // Long after the move has ended the cow still stands on its target, so the fraction is capped
    // at 1 and nothing is extrapolated.
    advance_ms(1000);
    entity_store_expire_removed(store, 0.016f);
    EXPECT_EQ(cow.pos, (Vec3d{12, 64, 8}));
}

TEST_F(EntityStoreTest, TeleportFlagsChooseWhatAdds) {
    struct Case {
        // A set bit makes its value add to the current one instead of replacing it. The low three
        // bits are for the position, with 0x02 for y, and 0x18 covers both angles; higher bits
        // change nothing.
        uint32_t flags;
        Vec3d server;
        float yaw, pitch;
    };
    // Starting at (1, 2, 3), yaw 10, pitch 20; the packet says (5, 6, 7), yaw 30, pitch 40.
    for (const Case& c : {Case{0, {5, 6, 7}, 30, 40}, Case{0x07, {6, 8, 10}, 30, 40},
                          Case{0x02, {5, 8, 7}, 30, 40}, Case{0x18, {5, 6, 7}, 40, 60},
                          Case{0xffffffe0u, {5, 6, 7}, 30, 40}}) {
        // Spawning again under the same id resets the pig, so no case starts from the result of
        // the one before.
        EntityPacket::Spawn s{};
        s.entity_id = 1;
        s.entity_type = type_id(store.types, "pig");
        s.x = 1, s.y = 2, s.z = 3;
        s.yaw = 10, s.pitch = 20;
        apply({s});
        apply({EntityPacket::Teleport{1, 5, 6, 7, 30, 40, c.flags}});
        EXPECT_EQ(entity(1).server_pos, c.server) << c.flags;
        EXPECT_EQ(entity(1).target_pos, c.server) << c.flags;
        EXPECT_EQ(entity(1).yaw_target, c.yaw) << c.flags;
        EXPECT_EQ(entity(1).pitch, c.pitch) << c.flags;
    }
}

TEST_F(EntityStoreTest, RotationsVelocityEquipmentSwingAndRemoval) {
    spawn(1, "zombie");
    spawn(2, "zombie");
    apply({EntityPacket::Rotate{1, 100, -30}});
    apply({EntityPacket::HeadRotation{1, 120}});
    apply({EntityPacket::Velocity{1, 0.1, 0.2, 0.3}});
    apply({EntityPacket::Swing{1}});
    EntityPacket::Equipment equipment;
    equipment.entity_id = 1;
    equipment.items.push_back({0, item_stack_of(11, 1)});
    // Slot 7 is the last one, so this entry and the next sit on either side of the limit.
    equipment.items.push_back({7, item_stack_of(12, 1)});
    equipment.items.push_back({8, item_stack_of(13, 1)});  // no such slot
    apply({std::move(equipment)});
    const Entity& zombie = entity(1);
    EXPECT_EQ(zombie.yaw_target, 100);
    EXPECT_EQ(zombie.pitch, -30);
    EXPECT_EQ(zombie.head_yaw_target, 120);
    EXPECT_EQ(zombie.velocity, (Vec3d{0.1, 0.2, 0.3}));
    EXPECT_EQ(zombie.swing_at, now());
    EXPECT_EQ(zombie.equipment[0].item_id, 11u);
    EXPECT_EQ(zombie.equipment[7].item_id, 12u);

    // The drawn yaws turn toward their targets by min(20 dt, 1) of the shorter way.
    entity_store_expire_removed(store, 0.025f);
    EXPECT_FLOAT_EQ(entity(1).body_yaw, 50);
    EXPECT_FLOAT_EQ(entity(1).head_yaw, 60);
    apply({EntityPacket::Rotate{2, -170, 0}});
    // The drawn yaw is set by hand, since a Rotate event only sets the target. From 170 to -170
    // the shorter way is +20, and half of that gives 180.
    entity(2).body_yaw = 170;
    entity_store_expire_removed(store, 0.025f);
    EXPECT_FLOAT_EQ(entity(2).body_yaw, 180);  // through 180, not back through 0

    // An unknown id and a repeated one in the list are passed over.
    apply({EntityPacket::RemoveEntities{{1, 404, 1}}});
    EXPECT_FALSE(store.entities.contains(1));
    EXPECT_TRUE(store.entities.contains(2));
    EXPECT_TRUE(store.pickups.empty());  // removed entities go at once
}

TEST_F(EntityStoreTest, PlayerInfoNamesPlayersAndOutlivesTheirEntities) {
    // The player spawns before its info arrives, so the update must also name an entity that
    // already exists.
    spawn(1, "player", {}, 50);
    PlayerInfoEntry joined;
    joined.uuid = uuid_of(50);
    joined.name = "Steve";
    joined.textures = "ey...";
    joined.game_mode = 1;
    joined.latency = 30;
    joined.listed = true;
    joined.display_name_change = DisplayNameChange::Set;
    joined.display_name = "\u00a7cSteve";
    apply({EntityPacket::PlayerInfoUpdate{{joined}}});
    EXPECT_EQ(entity(1).name, "Steve");
    EXPECT_EQ(store.names_by_uuid.at(uuid_of(50)), "Steve");
    const PlayerListEntry& entry = store.players.at(uuid_of(50));
    EXPECT_EQ(entry.name, "Steve");
    EXPECT_EQ(entry.textures, "ey...");
    EXPECT_EQ(entry.game_mode, 1);
    EXPECT_EQ(entry.display_name, "\u00a7cSteve");

    // A later update changes only what it carries.
    PlayerInfoEntry latency;
    latency.uuid = uuid_of(50);
    latency.latency = 80;
    // Cleared removes the display name, which is a different thing from an update that does not
    // mention it.
    latency.display_name_change = DisplayNameChange::Cleared;
    apply({EntityPacket::PlayerInfoUpdate{{latency}}});
    EXPECT_EQ(store.players.at(uuid_of(50)).latency, 80);
    EXPECT_EQ(store.players.at(uuid_of(50)).game_mode, 1);
    EXPECT_EQ(store.players.at(uuid_of(50)).name, "Steve");
    EXPECT_FALSE(store.players.at(uuid_of(50)).display_name);

    // A new entry starts from the defaults; a player spawning later takes its name.
    PlayerInfoEntry other;
    other.uuid = uuid_of(60);
    apply({EntityPacket::PlayerInfoUpdate{{other}}});
    EXPECT_EQ(store.players.at(uuid_of(60)).name, "");
    EXPECT_FALSE(store.players.at(uuid_of(60)).listed);
    // The name comes in a second update, after the entry was made without one, and still reaches
    // the spawn that follows.
    other.name = "Alex";
    apply({EntityPacket::PlayerInfoUpdate{{other}}});
    spawn(2, "player", {}, 60);
    EXPECT_EQ(entity(2).name, "Alex");

    // Removal drops the list entry and the name by uuid, but an entity already in the world keeps
    // the name it was given.
    apply({EntityPacket::PlayerInfoRemove{{uuid_of(50)}}});
    EXPECT_FALSE(store.players.contains(uuid_of(50)));
    EXPECT_FALSE(store.names_by_uuid.contains(uuid_of(50)));
    EXPECT_EQ(entity(1).name, "Steve");

    // Set to a real id so that the check after the clear shows it was kept. Clearing empties the
    // entities but leaves the player list, the local id and the type table.
    store.local_player_id = 2;
    entity_store_clear(store);
    EXPECT_TRUE(store.entities.empty());
    EXPECT_TRUE(store.players.contains(uuid_of(60)));
    EXPECT_EQ(store.local_player_id, 2);
    // The size of the built-in type table; it has to change together with that table.
    EXPECT_EQ(store.types.size(), 161u);
}

TEST_F(EntityStoreTest, DataGettersReadByKind) {
    spawn(1, "zombie");
    using V = EntityDataValue;
    // In each row the flag is true exactly when the integer reading is not 0. Float, Long,
    // OptionalUnsignedInt and String are not read as integers and give 0, whatever they hold.
    struct Case {
        uint8_t index;
        V value;
        int32_t as_int;
        bool as_flag;
    };
    std::vector<Case> cases;
    cases.push_back({0, V{V::Byte{0x22}}, 0x22, true});
    cases.push_back({1, V{V::Boolean{true}}, 1, true});
    cases.push_back({2, V{V::Boolean{false}}, 0, false});
    cases.push_back({3, V{V::Int{2}}, 2, true});
    cases.push_back({4, V{V::Float{3.5f}}, 0, false});
    cases.push_back({5, V{V::Pose{5}}, 5, true});
    cases.push_back({6, V{V::Direction{-1}}, -1, true});
    cases.push_back({7, V{V::RegistryId{0}}, 0, false});
    cases.push_back({8, V{V::EnumValue{9}}, 9, true});
    cases.push_back({9, V{V::BlockState{12}}, 12, true});
    cases.push_back({10, V{V::OptionalBlockState{13}}, 13, true});
    cases.push_back({11, V{V::Long{1}}, 0, false});
    cases.push_back({12, V{V::OptionalUnsignedInt{4}}, 0, false});
    cases.push_back({13, V{V::String{"1"}}, 0, false});
    // All values are stored before any is read, so the loop below also shows that they do not
    // disturb each other.
    for (Case& c : cases) set_data(1, c.index, c.value);
    for (const Case& c : cases) {
        EXPECT_EQ(entity_data_get_int(entity(1), c.index), c.as_int) << int(c.index);
        EXPECT_EQ(entity_data_get_flag(entity(1), c.index), c.as_flag) << int(c.index);
    }
    // An index that was never sent gives a null pointer, 0 and false, so the int and flag getters
    // need no check beforehand.
    EXPECT_EQ(entity_data_get(entity(1), 200), nullptr);
    EXPECT_EQ(entity_data_get_int(entity(1), 200), 0);
    EXPECT_FALSE(entity_data_get_flag(entity(1), 200));
    // A later value under the same index replaces the older one, whatever its kind.
    set_data(1, 3, V{V::Boolean{false}});
    EXPECT_EQ(entity_data_get_int(entity(1), 3), 0);
}

TEST_F(EntityStoreTest, PerFrameWalkAnimationAndPlayerSmoothing) {
    spawn(1, "zombie");
    spawn(2, "player", {0, 64, 0});
    entity_store_expire_removed(store, 0.05f);  // gives the player its smoothed position
    // The steps 0.3 and 0.4 make a distance of 0.5. The yaw of 90 gives the body something to turn
    // to, which a frame with dt = 0 must not do.
    apply({EntityPacket::Move{1, 0.3, 0, 0.4, true, 90, 0}});
    apply({EntityPacket::Move{2, 1, 0, 12, false, 0, 0}});
    advance_ms(150);
    // dt = 0: the yaws and the walk strength stay; positions and the phase still move.
    entity_store_expire_removed(store, 0);
    EXPECT_EQ(entity(1).body_yaw, 0);
    EXPECT_EQ(entity(1).limb_amount, 0);
    // The phase grows with the distance covered, not with dt: 0.5 * 16 / 6 is about 1.33.
    EXPECT_FLOAT_EQ(entity(1).limb_swing, 0.5f * 16 / 6);
    EXPECT_EQ(entity(1).pos, (Vec3d{0.3, 0, 0.4}));
    // The player's smoothed position snaps on z (12 blocks) and did not move on x (p = 0).
    ASSERT_TRUE(entity(2).smoothed_pos);
    EXPECT_EQ(entity(2).smoothed_pos->z, 12);
    EXPECT_EQ(entity(2).smoothed_pos->x, 0);

    // The first move is finished by now, so the zombie needs another one to have walked in the
    // next frame.
    apply({EntityPacket::Move{1, 0.3, 0, 0.4, false, 0, 0}});
    advance_ms(150);
    entity_store_expire_removed(store, 0.05f);
    // Moved 0.5 in a frame of 0.05 s: the walk strength heads for 1 at half the way.
    EXPECT_FLOAT_EQ(entity(1).limb_amount, 0.5f);
    // One tick of smoothing: 1 - 0.75 of the x gap.
    EXPECT_NEAR(entity(2).smoothed_pos->x, 0.25, 1e-6);
    EXPECT_NEAR(entity(2).walk_bob, 0, 1e-6);
    EXPECT_FALSE(entity(1).smoothed_pos);
}

TEST_F(EntityStoreTest, NonFiniteServerValuesStayWithTheirEntity) {
    spawn(1, "zombie", {1, 2, 3});
    spawn(2, "cow", {4, 5, 6});
    double inf = std::numeric_limits<double>::infinity();
    apply({EntityPacket::Teleport{1, std::nan(""), inf, -inf, kNaN, kNaN, 0}});
    apply({EntityPacket::HeadRotation{1, std::numeric_limits<float>::infinity()}});
    // These angles are finite but close to the float maximum of about 3.4e38, so adding two of
    // them would overflow to infinity.
    apply({EntityPacket::Move{2, 1, 0, 0, true, 3e38f, -3e38f}});
    // Five frames of 40 ms make 200 ms, more than the cow's 150 ms, so it must have arrived at x =
    // 4 + 1 = 5.
    for (int frame = 0; frame < 5; ++frame) {
        advance_ms(40);
        entity_store_expire_removed(store, 0.04f);
    }
    EXPECT_EQ(entity(2).pos, (Vec3d{5, 5, 6}));
    EXPECT_TRUE(std::isfinite(entity(2).limb_swing));
    // The NaN is kept on the entity it was sent for and not replaced by a number, so code that
    // reads positions has to expect it.
    EXPECT_TRUE(std::isnan(entity(1).pos.x));
}

TEST_F(EntityStoreTest, EnsurePlayerMakesOrReplacesTheLocalRecord) {
    entity_store_ensure_player(store, 7, uuid_of(3), "Steve");
    EXPECT_EQ(entity(7).type_name, "player");
    EXPECT_EQ(entity(7).type_index, type_id(store.types, "player"));
    EXPECT_EQ(entity(7).name, "Steve");
    EXPECT_EQ(entity(7).uuid, uuid_of(3));
    // The value serves as a mark: it is still there after the next call only if the record was
    // left in place, in which case the new name is ignored too.
    entity(7).limb_swing = 4;
    entity_store_ensure_player(store, 7, uuid_of(3), "Other");
    EXPECT_EQ(entity(7).limb_swing, 4);  // left as it was
    EXPECT_EQ(entity(7).name, "Steve");

    // A record of another type under the player's id is replaced as a whole, so the cow's position
    // is gone as well.
    spawn(8, "cow", {5, 5, 5});
    entity_store_ensure_player(store, 8, uuid_of(3), "Steve");
    EXPECT_EQ(entity(8).type_name, "player");
    EXPECT_EQ(entity(8).pos, (Vec3d{0, 0, 0}));

    // Without a type list the record still counts as the player's the next frame.
    store.types.clear();
    entity_store_ensure_player(store, 9, uuid_of(3), "Steve");
    entity(9).limb_swing = 2;
    entity_store_ensure_player(store, 9, uuid_of(3), "Steve");
    EXPECT_EQ(entity(9).type_name, "player");
    EXPECT_EQ(entity(9).limb_swing, 2);
}

}  // namespace
