// Frame statistics: the mean, the slowest 1% and the empty cases.
#include <gtest/gtest.h>

#include "client/frame_stats.h"

namespace {

// Frame times in seconds go in through frame_stats_push, and frame_stats_update turns the batch
// into fps, ms and low_fps, then empties it. An update with no new samples must leave the last
// results standing.
TEST(FrameStats, MeanAndSlowestPercent) {
    struct Case {
        std::vector<float> samples;
        float fps, ms, low_fps;
    };
    std::vector<float> hundred_fifty(150, 0.01f);
    hundred_fifty[77] = 0.05f;  // the slowest alone makes the 1% low (k = 1)
    std::vector<float> two_fifty(250, 0.01f);
    two_fifty[3] = 0.04f;       // k = 2: the two slowest
    two_fifty[200] = 0.02f;
    // A single sample still yields a low of 50, so k never drops below 1. Zero-length frames
    // expect 1e9 instead of a division by zero.
    const Case cases[] = {
        {{0.02f}, 50.0f, 20.0f, 50.0f},
        {hundred_fifty, 1.0f / ((149 * 0.01f + 0.05f) / 150), (149 * 0.01f + 0.05f) / 150 * 1000, 20.0f},
        {two_fifty, 1.0f / ((248 * 0.01f + 0.06f) / 250), (248 * 0.01f + 0.06f) / 250 * 1000, 1.0f / 0.03f},
        {{0.0f, 0.0f}, 1e9f, 0.0f, 1e9f},
    };
    for (const Case& c : cases) {
        FrameStats stats = frame_stats_new();
        for (float s : c.samples) frame_stats_push(stats, s);
        frame_stats_update(stats);
        EXPECT_NEAR(stats.fps, c.fps, c.fps * 1e-4f) << c.samples.size();
        // The tolerance is absolute because the expected ms can be 0, where a relative one would
        // allow nothing.
        EXPECT_NEAR(stats.ms, c.ms, 1e-3f) << c.samples.size();
        EXPECT_NEAR(stats.low_fps, c.low_fps, c.low_fps * 1e-4f) << c.samples.size();
        EXPECT_TRUE(stats.samples.empty());
    }
}

TEST(FrameStats, AnUpdateWithoutFramesKeepsTheValues) {
    FrameStats stats = frame_stats_new();
    EXPECT_EQ(stats.fps, 0.0f);
    frame_stats_update(stats);
    EXPECT_EQ(stats.fps, 0.0f);
    frame_stats_push(stats, 0.02f);
    frame_stats_update(stats);
    frame_stats_update(stats);
    EXPECT_NEAR(stats.fps, 50.0f, 0.01f);
    // Emptying the batch must not give up its reserved room.
    EXPECT_GE(stats.samples.capacity(), 4096u);
}

}  // namespace
