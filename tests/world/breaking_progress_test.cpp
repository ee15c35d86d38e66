// Other players' cracks as the server reports them, and the frame's list merged with
// the local player's own digging.
#include <gtest/gtest.h>

#include <algorithm>

#include "world/mining.h"

namespace {

const BlockPosition kA{1, 2, 3}, kB{4, 5, 6};

TEST(BreakingProgress, StagesTenAndAboveEndABreakersCrack) {
    for (uint32_t end : {10u, 255u, uint32_t(-1), 2147483647u}) {
        BreakingProgress p;
        block_breaking_progress_update(p, 7, kA, 9);
        ASSERT_EQ(p.size(), 1u);
        block_breaking_progress_update(p, 7, kA, end);
        EXPECT_TRUE(p.empty()) << end;
        block_breaking_progress_update(p, 8, kA, end);
        EXPECT_TRUE(p.empty()) << "ending an unknown breaker does nothing";
    }
    // One block a breaker: a report on another block moves the crack there.
    BreakingProgress p;
    block_breaking_progress_update(p, 7, kA, 3);
    block_breaking_progress_update(p, 7, kB, 4);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p.at(7).cell, kB);
    EXPECT_EQ(p.at(7).stage, 4u);
}

TEST(BreakingProgress, ListDropsTheOwnReportAndTheLocalDiggingWins) {
    MiningState m;
    block_breaking_progress_update(m.breakers, 7, kA, 2);   // another player on kA
    block_breaking_progress_update(m.breakers, 42, kB, 8);  // the server's report of us
    block_breaking_progress_update(m.breakers, 9, kB, 1);   // another player on kB

    auto list = block_breaking_progress_list(m, 42);
    EXPECT_EQ(list.size(), 2u) << "our own report is left out while our id is known";
    EXPECT_EQ(block_breaking_progress_list(m, std::nullopt).size(), 3u);

    m.active = true;
    m.cell = kB;
    struct Case {
        float progress;
        std::optional<uint32_t> stage;  // none: no own entry
    };
    const Case cases[] = {{0.55f, 5}, {0.0f, std::nullopt}, {-1.0f, std::nullopt}, {1.0f, 9}, {7.5f, 9}, {0.01f, 0}};
    for (const Case& c : cases) {
        m.progress = c.progress;
        list = block_breaking_progress_list(m, 42);
        if (!c.stage) {
            EXPECT_EQ(list.size(), 2u) << c.progress;
            continue;
        }
        ASSERT_EQ(list.size(), 2u) << "the other crack on our block is hidden";
        EXPECT_EQ(list.back(), (BreakingStage{kB, *c.stage})) << c.progress;
        EXPECT_EQ(list.front(), (BreakingStage{kA, 2}));
    }
}

TEST(BreakingProgress, ManyBreakersStayBounded) {
    BreakingProgress p;
    for (int32_t id = 0; id < 100000; ++id) block_breaking_progress_update(p, id, {id, 0, 0}, 5);
    EXPECT_EQ(p.size(), kBreakersLimit);
    // Known breakers still move and end their cracks when the map is full.
    block_breaking_progress_update(p, 0, kB, 6);
    EXPECT_EQ(p.at(0).cell, kB);
    block_breaking_progress_update(p, 0, kB, 10);
    block_breaking_progress_update(p, 99999, kA, 1);
    EXPECT_TRUE(p.contains(99999)) << "a freed place takes a new breaker";
}

}  // namespace
