#include "world/entity_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "entity_store_fixture.h"
#include "support/entity_block_map.h"

namespace {

class EntityMotionTest : public EntityStoreTest {
protected:
    void tick(std::optional<EntityAttractor> attractor = std::nullopt) {
        advance_ms(50);
        entity_tick_motion(store, blocks, attractor);
    }

    EntityBlockMap blocks;
};

TEST_F(EntityMotionTest, OnlyTheMovedKindsMoveAndNeverWhileRiding) {
    spawn(1, "cow", {0, 80, 0}, 0, {0.1, 0, 0});
    spawn(2, "player", {0, 80, 0}, 0, {0.1, 0, 0});
    spawn(3, "falling_block", {0, 80, 0});
    spawn(4, "falling_block", {5, 80, 0});
    // Boats and minecarts are left to the server: only its moves place them.
    spawn(5, "oak_boat", {0, 80, 0}, 0, {0.1, -0.1, 0});
    spawn(6, "minecart", {0, 80, 0}, 0, {0.1, -0.1, 0});
    apply({EntityPacket::Passengers{1, {4}}});
    tick();
    for (int32_t id : {1, 2, 4, 5, 6}) {
        EXPECT_EQ(entity(id).age_ticks, 0u) << id;
        EXPECT_EQ(entity(id).target_pos.y, 80) << id;
    }
    const Entity& block = entity(3);
    EXPECT_EQ(block.age_ticks, 1u);
    EXPECT_DOUBLE_EQ(block.target_pos.y, 80 - 0.04);
    EXPECT_DOUBLE_EQ(block.velocity.y, -0.04 * 0.98);
    EXPECT_EQ(block.prev_pos.y, 80);
    EXPECT_EQ(block.moved_at, now());
    EXPECT_EQ(block.interp_duration, 0.05f);
    // The store's per-frame step draws it sliding there within the tick.
    advance_ms(25);
    entity_store_expire_removed(store, 0.025f);
    EXPECT_NEAR(entity(3).pos.y, 80 - 0.02, 1e-6);
}

TEST_F(EntityMotionTest, FallingBlocksAndTntLand) {
    blocks.floor(63);
    spawn(1, "falling_block", {0.5, 64.01, 0.5}, 0, {0.1, -0.2, 0});
    spawn(2, "tnt", {3.5, 64.01, 0.5}, 0, {0.1, -0.2, 0});
    tick();
    for (int32_t id : {1, 2}) {
        EXPECT_TRUE(entity(id).on_ground) << id;
        EXPECT_NEAR(entity(id).target_pos.y, 64, 1e-9) << id;
        EXPECT_EQ(entity(id).velocity.y, 0) << id;
    }
    EXPECT_DOUBLE_EQ(entity(1).velocity.x, 0.1 * 0.98);
    EXPECT_DOUBLE_EQ(entity(2).velocity.x, 0.1 * 0.98 * 0.7);
}

TEST_F(EntityMotionTest, ItemsFallFloatAndSlide) {
    // Water cells without water above: the surface is 8/9 up the cell.
    double surface = 8.0 / 9.0;
    for (int x : {0, 10}) blocks.fluid(x, 0, 0, EntityFluid::Water);
    spawn(1, "item", {0.5, surface - 0.05, 0.5});   // just wet: still falls
    spawn(2, "item", {10.5, surface - 0.2, 0.5}, 0, {0.1, 0.0599, 0});  // in it: rises
    tick();
    EXPECT_DOUBLE_EQ(entity(1).velocity.y, -0.04 * 0.98);
    EXPECT_DOUBLE_EQ(entity(2).velocity.y, (0.0599 + 0.0005) * 0.98);
    EXPECT_DOUBLE_EQ(entity(2).velocity.x, 0.1 * 0.99 * 0.98);
    entity(2).velocity.y = 0.06;
    tick();
    EXPECT_DOUBLE_EQ(entity(2).velocity.y, 0.06 * 0.98);

    // Lava drags harder; an item on ice keeps more of its slide than on stone, and
    // over an unloaded chunk it slides as on an ordinary block.
    blocks.fluid(20, 0, 0, EntityFluid::Lava);
    spawn(3, "item", {20.5, surface - 0.2, 0.5}, 0, {0.1, 0, 0});
    blocks.floor(63);
    blocks.solid(30, 63, 0, 0.98f);
    blocks.unloaded_from_x(1000);
    spawn(4, "item", {30.5, 64.0, 0.5}, 0, {0.1, -0.1, 0});
    spawn(5, "item", {40.5, 64.0, 0.5}, 0, {0.1, -0.1, 0});
    spawn(6, "item", {1000.5, 65.0, 0.5}, 0, {0.1, -0.1, 0});
    tick();
    EXPECT_DOUBLE_EQ(entity(3).velocity.x, 0.1 * 0.95 * 0.98);
    EXPECT_TRUE(entity(4).on_ground);
    EXPECT_DOUBLE_EQ(entity(4).velocity.x, 0.1 * double(0.98f) * 0.98);
    EXPECT_DOUBLE_EQ(entity(5).velocity.x, 0.1 * double(0.6f) * 0.98);
    EXPECT_TRUE(entity(6).on_ground);
    EXPECT_DOUBLE_EQ(entity(6).velocity.x, 0.1 * double(0.6f) * 0.98);
}

TEST_F(EntityMotionTest, ARestingItemMovesEveryFourthTick) {
    blocks.floor(63);
    spawn(5, "item", {0.5, 64, 0.5});
    Entity& item = entity(5);
    item.on_ground = true;
    int moved = 0;
    double speed = 0;
    for (int i = 0; i < 8; ++i) {
        EntityTime before = now();
        tick();
        bool on_its_turn = (5 + item.age_ticks) % 4 == 0;
        EXPECT_EQ(item.moved_at, before + 50 * kMillis);
        EXPECT_EQ(item.interp_duration, 0.05f);
        moved += on_its_turn;
        EXPECT_EQ(item.target_pos.y, 64);  // the floor holds it either way
        // Resting ticks keep the gravity they add; the move on its turn lands it again.
        speed = on_its_turn ? 0 : speed - 0.04;
        EXPECT_DOUBLE_EQ(item.velocity.y, speed) << i;
    }
    EXPECT_EQ(moved, 2);
    // An id at the top of the range still gets its turns: its sum with age 1 wraps to 0.
    constexpr int32_t top = std::numeric_limits<int32_t>::max();
    spawn(top, "item", {0.5, 64, 0.5});
    entity(top).on_ground = true;
    entity(top).velocity.y = -0.5;
    tick();
    EXPECT_EQ(entity(top).velocity.y, 0);
}

TEST_F(EntityMotionTest, ExperienceOrbsArePulledFallAndBounce) {
    EntityAttractor player{{0, 0, 0}, 1.62};
    // 4 blocks away on x, the attraction point level with the orb.
    spawn(1, "experience_orb", {10, 80, 10});
    player.feet = {14, 80 - 0.81, 10};
    tick(player);
    EXPECT_DOUBLE_EQ(entity(1).velocity.x, 0.025 * 0.98);
    EXPECT_DOUBLE_EQ(entity(1).velocity.y, -0.03 * 0.98);
    spawn(2, "experience_orb", {10, 80, 10});
    player.feet = {18, 80 - 0.81, 10};  // 8 blocks: no pull
    tick(player);
    EXPECT_EQ(entity(2).velocity.x, 0);
    tick(std::nullopt);  // a spectator pulls nothing
    EXPECT_EQ(entity(2).velocity.x, 0);

    blocks.floor(63);
    spawn(3, "experience_orb", {0.5, 64.05, 0.5}, 0, {0, -0.17, 0});  // -0.2 after falling
    spawn(4, "experience_orb", {3.5, 64.01, 0.5}, 0, {0, 0.01, 0});   // -0.02 after falling
    tick();
    EXPECT_TRUE(entity(3).on_ground);
    EXPECT_NEAR(entity(3).velocity.y, 0.08, 1e-12);
    EXPECT_TRUE(entity(4).on_ground);
    EXPECT_EQ(entity(4).velocity.y, 0);

    // Inside a block it does not fall; in water it rises.
    blocks.solid(20, 70, 0);
    spawn(5, "experience_orb", {20.5, 70.2, 0.5});
    blocks.fluid(30, 70, 0, EntityFluid::Water);
    blocks.fluid(30, 71, 0, EntityFluid::Water);
    spawn(6, "experience_orb", {30.5, 70.2, 0.5});
    tick();
    EXPECT_EQ(entity(5).velocity.y, 0);
    EXPECT_DOUBLE_EQ(entity(6).velocity.y, 0.0005 * 0.98);
}

TEST_F(EntityMotionTest, ArrowsFlyTurnStickAndStop) {
    spawn(1, "arrow", {0.5, 80, 0.5}, 0, {0, 0, 1});
    tick();
    EXPECT_DOUBLE_EQ(entity(1).target_pos.z, 1.5);
    EXPECT_DOUBLE_EQ(entity(1).velocity.z, 0.99);
    EXPECT_DOUBLE_EQ(entity(1).velocity.y, -0.05);
    // It turns a fifth of the way toward its flight: pitch toward 0 here (level flight).
    entity(1).pitch = 10;
    entity(1).yaw_target = 50;
    entity(1).velocity = {0, 0, 1};
    tick();
    EXPECT_FLOAT_EQ(entity(1).pitch, 8);
    EXPECT_FLOAT_EQ(entity(1).yaw_target, 40);

    // A wall ahead stops it dead.
    blocks.solid(0, 80, 5);
    spawn(2, "arrow", {0.5, 80.5, 3.5}, 0, {0, 0, 2});
    tick();
    EXPECT_NEAR(entity(2).target_pos.z, 5 - 0.001, 1e-9);
    EXPECT_EQ(entity(2).velocity, (Vec3d{0, 0, 0}));

    // Stuck in a block (index 10), or without physics (bit 2 of index 8): it neither
    // moves nor turns, but its age counts.
    spawn(3, "arrow", {0.5, 90, 0.5}, 0, {0, 0, 1});
    set_data(3, 10, EntityDataValue{EntityDataValue::Boolean{true}});
    spawn(4, "trident", {0.5, 90, 0.5}, 0, {0, 0, 1});
    set_data(4, 8, EntityDataValue{EntityDataValue::Byte{0x02}});
    tick();
    for (int32_t id : {3, 4}) {
        EXPECT_EQ(entity(id).target_pos.z, 0.5) << id;
        EXPECT_EQ(entity(id).velocity.z, 1) << id;
        EXPECT_EQ(entity(id).age_ticks, 1u) << id;
        EXPECT_EQ(entity(id).pitch, 0) << id;
    }

    // Water: a trident keeps 0.99 of its speed, an arrow 0.6, before gravity.
    for (int z = 0; z < 4; ++z) blocks.fluid(20, 100, z, EntityFluid::Water);
    spawn(5, "trident", {20.5, 100.2, 0.5}, 0, {0, 0, 1});
    spawn(6, "arrow", {20.5, 100.2, 0.5}, 0, {0, 0, 1});
    tick();
    EXPECT_DOUBLE_EQ(entity(5).velocity.z, 0.99);
    EXPECT_DOUBLE_EQ(entity(6).velocity.z, 0.6);
    EXPECT_DOUBLE_EQ(entity(6).velocity.y, -0.05);
}

TEST_F(EntityMotionTest, ThrownItemsFallByTheirGravityAndStopAtWalls) {
    spawn(1, "snowball", {0.5, 80, 0.5}, 0, {0, 0, 1});
    spawn(2, "experience_bottle", {10.5, 80, 0.5}, 0, {0, 0, 1});
    tick();
    EXPECT_DOUBLE_EQ(entity(1).velocity.y, -0.03 * 0.99);
    EXPECT_DOUBLE_EQ(entity(2).velocity.y, -0.07 * 0.99);
    EXPECT_DOUBLE_EQ(entity(1).velocity.z, 0.99);

    blocks.solid(30, 80, 2);
    spawn(3, "snowball", {30.5, 80.5, 1.5}, 0, {0, 0, 1});
    entity(3).pitch = 10;
    entity(3).yaw_target = -20;
    tick();
    EXPECT_EQ(entity(3).velocity, (Vec3d{0, 0, 0}));
    EXPECT_FLOAT_EQ(entity(3).pitch, 8);
    EXPECT_FLOAT_EQ(entity(3).yaw_target, -16);
}

TEST_F(EntityMotionTest, AbsurdServerValuesNeitherHangNorSpread) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    spawn(1, "item", {std::nan(""), 64, 0});
    spawn(2, "arrow", {0, 64, 0}, 0, {inf, 0, 0});
    spawn(3, "experience_orb", {1e300, 1e300, -1e300});
    spawn(4, "falling_block", {0, 64, 0}, 0, {0, -1e9, 0});
    spawn(5, "arrow", {0.5, 80, 0.5}, 0, {0, 0, 1});
    entity(5).yaw_target = std::numeric_limits<float>::infinity();
    spawn(6, "snowball", {0.5, 80, 0.5}, 0, {0, 0, 1});
    entity(6).yaw_target = 1e30f;
    entity(6).pitch = -1e30f;
    spawn(7, "item", {50.5, 80, 0.5});
    tick(EntityAttractor{{50.5, 79, 0.5}, 1.62});
    for (int32_t id : {1, 2, 3, 4}) {
        EXPECT_EQ(entity(id).moved_at, entity(id).spawned_at) << id;
        EXPECT_EQ(entity(id).age_ticks, 1u) << id;
    }
    EXPECT_EQ(entity(4).target_pos.y, 64);
    EXPECT_DOUBLE_EQ(entity(5).target_pos.z, 1.5);
    EXPECT_TRUE(std::isfinite(entity(6).yaw_target));
    EXPECT_TRUE(std::isfinite(entity(6).pitch));
    EXPECT_DOUBLE_EQ(entity(7).target_pos.y, 80 - 0.04);
}

TEST_F(EntityMotionTest, TracesFromThrowToRest) {
    blocks.floor(63);
    // An arrow shot level at 3 blocks a tick: it drops, noses down, and stops dead in
    // the floor, or in the wall it meets first.
    spawn(1, "arrow", {0.5, 66, 0.5}, 0, {3, 0, 0});
    spawn(2, "arrow", {0.5, 66, 10.5}, 0, {3, 0, 0});
    for (int y = 64; y < 70; ++y) blocks.solid(5, y, 10);
    int ticks = 0;
    while (entity(1).velocity.x != 0 && ticks < 40) {
        tick();
        ++ticks;
        EXPECT_LE(entity(1).pitch, 0.0f) << ticks;  // nose level or down, never up
    }
    EXPECT_LT(ticks, 40);
    EXPECT_NEAR(entity(1).target_pos.y, 64.001, 1e-9);
    EXPECT_EQ(entity(1).velocity, (Vec3d{0, 0, 0}));
    // Stopped by the wall, it slides down along it: the server marks it stuck later.
    EXPECT_NEAR(entity(2).target_pos.x, 5 - 0.001, 1e-9);
    EXPECT_EQ(entity(2).velocity.x, 0);

    // An item dropped with a push slides to rest on the floor, then only its fourth
    // ticks move it, and those no longer shift it.
    spawn(4, "item", {0.5, 66, 20.5}, 0, {0.2, 0, 0});
    for (int i = 0; i < 60; ++i) tick();
    const Entity& item = entity(4);
    EXPECT_TRUE(item.on_ground);
    EXPECT_EQ(item.target_pos.y, 64);
    EXPECT_LE(item.velocity.x * item.velocity.x, 0.00001);
    Vec3d rested = item.target_pos;
    for (int i = 0; i < 8; ++i) tick();
    EXPECT_NEAR(item.target_pos.x, rested.x, 1e-3);

    // An orb dropped from a height bounces, each bounce lower than the one before,
    // and settles on the floor.
    spawn(5, "experience_orb", {0.5, 70, 30.5});
    std::vector<double> peaks;
    double peak = 0;
    for (int i = 0; i < 200; ++i) {
        tick();
        if (entity(5).on_ground && peak > 64) {
            peaks.push_back(peak);
            peak = 0;
        }
        peak = std::max(peak, entity(5).target_pos.y);
    }
    ASSERT_GE(peaks.size(), 3u);
    for (size_t i = 1; i < peaks.size(); ++i) EXPECT_LT(peaks[i], peaks[i - 1]) << i;
    EXPECT_EQ(entity(5).target_pos.y, 64);
}

TEST(EntityCollision, ClipOrderAndTinyMotions) {
    EntityBox unit{0, 0, 0, 1, 1, 1};
    std::vector<EntityBox> corner = {{1.5, 0, 1.5, 2.5, 1, 2.5}};
    // X before Z when |x| >= |z|: x passes beside the block, then z meets it.
    Vec3d a = entity_clip_motion({1, 0, 1}, unit, corner);
    EXPECT_DOUBLE_EQ(a.x, 1);
    EXPECT_DOUBLE_EQ(a.z, 0.5);
    Vec3d b = entity_clip_motion({0.9, 0, 1}, unit, corner);
    EXPECT_DOUBLE_EQ(b.z, 1);
    EXPECT_DOUBLE_EQ(b.x, 0.5);
    // Y first: falling onto a block under the box.
    std::vector<EntityBox> floor = {{0, -1, 0, 1, 0, 1}};
    Vec3d c = entity_clip_motion({0.5, -2, 0}, unit, floor);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(c.x, 0.5);
    // Any box at all turns a component below 1e-7 into 0; no box leaves it.
    EXPECT_EQ(entity_clip_motion({5e-8, 0, 0}, unit, {{50, 50, 50, 51, 51, 51}}).x, 0);
    EXPECT_EQ(entity_clip_motion({5e-8, 0, 0}, unit, {}).x, 5e-8);
}

TEST(EntityCollision, FluidHeightTakesTheHighestSurface) {
    EntityBlockMap blocks;
    blocks.fluid(0, 0, 0, EntityFluid::Water, 4);
    blocks.fluid(1, 0, 0, EntityFluid::Water);
    blocks.fluid(1, 1, 0, EntityFluid::Water);
    blocks.fluid(2, 0, 0, EntityFluid::Lava);
    EntityBox over_first{0.2, 0.1, 0.2, 0.8, 0.9, 0.8};
    EXPECT_DOUBLE_EQ(entity_fluid_height(blocks, over_first, EntityFluid::Water), double(4.0f / 9.0f) - 0.1);
    EXPECT_EQ(entity_fluid_height(blocks, over_first, EntityFluid::Lava), 0);
    EntityBox across{0.5, 0.5, 0.2, 1.5, 1.2, 0.8};  // the second column is two cells deep
    EXPECT_DOUBLE_EQ(entity_fluid_height(blocks, across, EntityFluid::Water), double(8.0f / 9.0f) + 1 - 0.5);
    EntityBox above{0.2, 2, 0.2, 0.8, 3, 0.8};
    EXPECT_EQ(entity_fluid_height(blocks, above, EntityFluid::Water), 0);
    EntityBox broken{std::nan(""), 0, 0, 1, 1, 1};
    EXPECT_EQ(entity_fluid_height(blocks, broken, EntityFluid::Water), 0);
}

}  // namespace
