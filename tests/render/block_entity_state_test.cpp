/*
 * Feeds block events and ticks into a BlockEntityState and checks what its maps hold afterwards.
 * Lids, bells and pot wobbles get an entry by position when an event arrives; ticks advance it and
 * erase it once the movement is over, so a missing entry means a block at rest. Books are put into
 * their map by the tests themselves and react to the player positions handed to each tick. Each
 * test counts ticks from a fresh state, because the exact tick on which an entry changes or goes
 * is what matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/block_entity_state.h"

namespace {

const BlockPosition kAt{4, 64, -7};

BlockEntityKind kind_of(BlockEntityTag tag) { return block_entity_kind(tag); }

// Without a player list every tick runs with nobody near, which only the books take notice of.
void tick_n(BlockEntityState& state, int n, std::span<const Vec3d> players = {}) {
    for (int i = 0; i < n; ++i) block_entities_tick(state, players);
}

TEST(BlockEntityAnimation, ChestOpensInTenTicksAndGoesTheTickAfterClosing) {
    BlockEntityState state;
    // For a chest, action 1 carries the open state in its parameter: 1 starts the lid opening, 0
    // starts it closing.
    block_entity_on_block_event(state, kAt, 1, 1, kind_of(BlockEntityTag::Chest));
    tick_n(state, 9);
    EXPECT_LT(state.lids.at(kAt).progress, 1.0f);
    tick_n(state, 1);
    EXPECT_FLOAT_EQ(state.lids.at(kAt).progress, 1.0f);
    block_entity_on_block_event(state, kAt, 1, 0, kind_of(BlockEntityTag::Chest));
    // The tenth closing tick brings the lid from about 0.1 down to 0. The entry has to outlive it
    // because its previous value is still above 0; one tick later both are down and it goes.
    tick_n(state, 10);
    ASSERT_TRUE(state.lids.count(kAt)) << "still settling: the previous value was above 0";
    EXPECT_LE(state.lids.at(kAt).progress, 0.0f);
    tick_n(state, 1);
    EXPECT_FALSE(state.lids.count(kAt));
}

TEST(BlockEntityAnimation, CloseEventAloneLeavesAnEntryTheNextTickRemoves) {
    BlockEntityState state;
    // The lid was never open, yet the event still makes an entry; with nothing left to close, a
    // single tick clears it.
    block_entity_on_block_event(state, kAt, 1, 0, kind_of(BlockEntityTag::ShulkerBox));
    EXPECT_TRUE(state.lids.count(kAt));
    tick_n(state, 1);
    EXPECT_TRUE(state.lids.empty());
}

TEST(BlockEntityAnimation, EventsThatChangeNothing) {
    struct Case {
        const char* what;
        uint8_t action, parameter;
        std::optional<BlockEntityKind> kind;
    };
    const Case cases[] = {
        {"action 0 on a chest", 0, 1, kind_of(BlockEntityTag::Chest)},
        {"action 2 on a chest", 2, 1, kind_of(BlockEntityTag::Chest)},
        {"pot parameter 2", 1, 2, kind_of(BlockEntityTag::DecoratedPot)},
        {"a sign", 1, 1, kind_of(BlockEntityTag::Sign)},
        {"no block entity (unloaded)", 1, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        BlockEntityState state;
        block_entity_on_block_event(state, kAt, c.action, c.parameter, c.kind);
        // All three maps are looked at, so an event filed under the wrong kind of block would fail
        // as well.
        EXPECT_TRUE(state.lids.empty() && state.bells.empty() && state.pot_wobbles.empty()) << c.what;
    }
}

TEST(BlockEntityAnimation, BellRingsFiftyTicksAndASecondRingRestarts) {
    BlockEntityState state;
    block_entity_on_block_event(state, kAt, 1, 7, kind_of(BlockEntityTag::Bell));
    ASSERT_TRUE(state.bells.count(kAt));
    EXPECT_FALSE(state.bells.at(kAt).direction) << "parameter 7 has no direction";
    tick_n(state, 49);
    ASSERT_TRUE(state.bells.count(kAt));
    tick_n(state, 1);
    EXPECT_FALSE(state.bells.count(kAt));

    block_entity_on_block_event(state, kAt, 1, 2, kind_of(BlockEntityTag::Bell));
    EXPECT_EQ(state.bells.at(kAt).direction, "north");
    tick_n(state, 30);
    // Comes 30 ticks into the first ring. After 49 more, 79 have passed since that ring began, so
    // the bell can only still be there if its count went back to 0.
    block_entity_on_block_event(state, kAt, 1, 5, kind_of(BlockEntityTag::Bell));
    EXPECT_EQ(state.bells.at(kAt).direction, "east");
    tick_n(state, 49);
    EXPECT_TRUE(state.bells.count(kAt)) << "the second ring counts its own 50 ticks";
    tick_n(state, 1);
    EXPECT_FALSE(state.bells.count(kAt));
}

TEST(BlockEntityAnimation, PotWobblesLastSevenAndTenTicks) {
    // The second number is the tick that removes the entry, one past the wobble's length: 7 + 1
    // for style 0 and 10 + 1 for style 1.
    for (auto [style, last_tick] : {std::pair<uint8_t, int>{0, 8}, {1, 11}}) {
        BlockEntityState state;
        block_entity_on_block_event(state, kAt, 1, style, kind_of(BlockEntityTag::DecoratedPot));
        tick_n(state, last_tick - 1);
        EXPECT_TRUE(state.pot_wobbles.count(kAt)) << int(style);
        tick_n(state, 1);
        EXPECT_FALSE(state.pot_wobbles.count(kAt)) << int(style);
    }
}

TEST(BlockEntityAnimation, LonelyBookClosesAndCreeps) {
    BlockEntityState state;
    BookState& start = state.books[kAt];
    start.open = 0.5f;
    start.target_rotation = 1.0f;
    // 3.6 - 0.5 puts the player 3.1 blocks from the book's centre, too far away to open it.
    const std::vector<Vec3d> far{{kAt.x + 0.5, kAt.y + 0.5, kAt.z + 3.6}};
    tick_n(state, 1, far);
    const BookState& book = state.books.at(kAt);
    EXPECT_FLOAT_EQ(book.open, 0.4f);
    EXPECT_FLOAT_EQ(book.previous_open, 0.5f);
    EXPECT_FLOAT_EQ(book.target_rotation, 1.02f);
    // The target creeps from 1 to 1.02 first and the rotation then follows from 0, reaching 0.408.
    // In the other order it would be 0.4.
    EXPECT_FLOAT_EQ(book.rotation, 1.02f * 0.4f);
    EXPECT_FLOAT_EQ(book.time, 1.0f);
}

TEST(BlockEntityAnimation, BookTurnsToTheNearestPlayerEarlierOnTies) {
    BlockEntityState state;
    state.books[kAt];
    const double cx = kAt.x + 0.5, cy = kAt.y + 0.5, cz = kAt.z + 0.5;
    // Two at the same distance: the earlier one (another player) wins over the local one.
    const std::vector<Vec3d> players{{cx, cy, cz + 2}, {cx + 2, cy, cz}};
    tick_n(state, 1, players);
    // The angle is atan2(z, x) of the offset from the book's centre: two blocks along z give a
    // quarter turn, about 1.5708, where the player along x would give 0.
    EXPECT_FLOAT_EQ(state.books.at(kAt).target_rotation, std::atan2(2.0f, 0.0f));
    EXPECT_FLOAT_EQ(state.books.at(kAt).open, 0.1f);

    BlockEntityState centred;
    centred.books[kAt];
    const std::vector<Vec3d> at_centre{{cx, cy, cz}};
    tick_n(centred, 1, at_centre);
    EXPECT_EQ(centred.books.at(kAt).target_rotation, 0.0f) << "atan2(0, 0)";
}

TEST(BlockEntityAnimation, EachBookTakesSeventeenDraws) {
    BlockEntityState state;
    state.books[kAt];
    state.books[BlockPosition{0, 0, 0}];
    tick_n(state, 1);
    uint64_t expected = kBlockEntityRandomSeed;
    // Two books with 17 draws each make 34. Comparing the generator's state catches a draw too
    // many or too few, whatever the numbers were used for, and holds with no player near.
    for (int i = 0; i < 34; ++i) block_entity_random_next(expected);
    EXPECT_EQ(state.random_state, expected);
}

TEST(BlockEntityAnimation, WrapKeepsAnglesInRangeAndBoundsTheHuge) {
    EXPECT_FLOAT_EQ(block_entity_wrap_angle(4.0f), 4.0f - 6.2831855f);
    EXPECT_FLOAT_EQ(block_entity_wrap_angle(-4.0f), -4.0f + 6.2831855f);
    // At 1e30 a float's neighbours lie so far apart that taking off a full turn changes nothing,
    // so repeated subtraction would never finish. A NaN result fails too, as both comparisons are
    // false for it.
    for (float huge : {1e30f, -3e38f, INFINITY, NAN}) {
        const float w = block_entity_wrap_angle(huge);
        EXPECT_TRUE(w >= -3.1415927f && w < 3.1415927f) << huge;
    }
}

}  // namespace
