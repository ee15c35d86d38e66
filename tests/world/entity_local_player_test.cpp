#include "world/entity_local_player.h"

#include <gtest/gtest.h>

#include "entity_store_fixture.h"

namespace {

class LocalPlayerTest : public EntityStoreTest {
protected:
    LocalPlayerTest() {
        store.local_player_id = 7;
        entity_store_ensure_player(store, 7, uuid_of(1), "Steve");
    }

    // One frame as the game runs it: the store's step, then the sync.
    void frame(const Vec3d& position, float yaw, float dt = 0.05f, float swing = 0) {
        advance_ms(static_cast<EntityTime>(dt * 1000));
        entity_store_expire_removed(store, dt);
        std::array<ItemStack, kEntityEquipmentSlots> equipment;
        equipment[0] = item_stack_of(3, 1);
        entity_store_sync_local_player(store, position, yaw, 12, std::move(equipment), swing > 0, swing, dt);
    }

    Entity& me() { return entity(7); }
};

TEST_F(LocalPlayerTest, FollowsThePlayerAndLeavesTheServerPositionAlone) {
    me().server_pos = {100, 100, 100};
    frame({1, 64, 2}, 30);
    for (const Vec3d& p : {me().pos, me().prev_pos, me().target_pos}) EXPECT_EQ(p, (Vec3d{1, 64, 2}));
    EXPECT_EQ(me().server_pos, (Vec3d{100, 100, 100}));
    EXPECT_EQ(me().head_yaw, 30);
    EXPECT_EQ(me().head_yaw_target, 30);
    EXPECT_EQ(me().pitch, 12);
    EXPECT_EQ(me().equipment[0].item_id, 3u);
    EXPECT_EQ(me().body_yaw, me().yaw_target);
    // The next frame's step does not pull the record anywhere.
    advance_ms(50);
    entity_store_expire_removed(store, 0.05f);
    EXPECT_EQ(me().pos, (Vec3d{1, 64, 2}));
}

TEST_F(LocalPlayerTest, BodyTurnsTowardTheWalkUnlessWalkingBackwards) {
    struct Case {
        const char* what;
        Vec3d step;
        float body_before, view, body_after;
    };
    // dt = 0.05: the body turns half of the way (min(10 dt, 1)).
    for (const Case& c : {Case{"forward", {0, 0, 0.2}, 30, 0, 15},
                          Case{"sideways", {0.2, 0, 0}, 0, 0, -45},
                          Case{"backwards", {0, 0, -0.2}, 30, 0, 15},
                          Case{"back and a little aside", {0.05, 0, -0.2}, 30, 0, 15},
                          Case{"standing, head 70 to the side", {0, 0, 0}, 0, 70, 20},
                          Case{"standing, head 70 to the other side", {0, 0, 0}, 0, -70, -20},
                          Case{"standing, across the seam", {0, 0, 0}, 170, -120, 190}}) {
        frame({0, 64, 0}, c.view);
        me().body_yaw = c.body_before;
        frame({c.step.x, 64 + c.step.y, c.step.z}, c.view);
        EXPECT_NEAR(me().body_yaw, c.body_after, 1e-3) << c.what;
        EXPECT_LE(std::abs(entity_wrap_degrees(c.view - me().body_yaw)), 50.001f) << c.what;
    }
}

TEST_F(LocalPlayerTest, WalkAnimationCountsStepsUpToTwoBlocks) {
    frame({0, 64, 0}, 0);
    Vec3d at{0, 64, 0};
    for (int i = 0; i < 40; ++i) {
        at.z += 0.2;  // 4 blocks a second
        frame(at, 0);
    }
    EXPECT_GT(me().limb_amount, 0.999f);
    EXPECT_NEAR(me().walk_bob, 0.1f, 1e-4);  // 0.2 per frame of one tick, capped at 0.1
    float swing = me().limb_swing;
    at.x += 3;  // a teleport
    frame(at, 0);
    EXPECT_EQ(me().limb_swing, swing);
    EXPECT_LT(me().limb_amount, 0.6f);
    EXPECT_NEAR(me().smoothed_pos->x, 3 * 0.25, 1e-6);  // 3 blocks is no snap: one tick of smoothing
}

TEST_F(LocalPlayerTest, SwingTimeFromItsProgress) {
    frame({0, 0, 0}, 0, 0.05f, 0.5f);
    ASSERT_TRUE(me().swing_at);
    EXPECT_EQ(now() - *me().swing_at, 150 * kMillis);
    frame({0, 0, 0}, 0, 0.05f, 0);
    EXPECT_FALSE(me().swing_at);
}

TEST_F(LocalPlayerTest, ReplacedOrMissingRecord) {
    // A server spawn of another type under the local id: the next frame makes the
    // player again at the origin and the sync moves it to the player.
    spawn(7, "cow", {9, 9, 9});
    entity_store_ensure_player(store, 7, uuid_of(1), "Steve");
    EXPECT_EQ(me().pos, (Vec3d{0, 0, 0}));
    frame({5, 70, 5}, 0);
    EXPECT_EQ(me().pos, (Vec3d{5, 70, 5}));
    EXPECT_EQ(me().type_name, "player");

    apply({EntityPacket::RemoveEntities{{7}}});
    frame({1, 1, 1}, 0);  // nothing to sync; nothing made
    EXPECT_FALSE(store.entities.contains(7));
    store.local_player_id.reset();
    entity_store_ensure_player(store, 7, uuid_of(1), "Steve");
    frame({1, 1, 1}, 0);
    EXPECT_EQ(me().pos, (Vec3d{0, 0, 0}));
}

TEST(EntityPose, PlayerPosesAsSyncedValues) {
    EXPECT_EQ(entity_pose_for_player_pose(0), 0);
    EXPECT_EQ(entity_pose_for_player_pose(1), 5);
    EXPECT_EQ(entity_pose_for_player_pose(2), 3);
}

}  // namespace
