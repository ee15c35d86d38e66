// Mapping the systems' millisecond stamps of window input onto the monotonic clock.
#include <gtest/gtest.h>

#include <optional>

#include "platform/event_clock.h"

namespace {

constexpr uint64_t kMs = 1'000'000;

TEST(EventClock, EventsReadTogetherAfterAHitchKeepTheirDistance) {
    EventClock clock;
    // A first event read 2 ms after its stamp teaches the offset.
    EXPECT_EQ(event_clock_stamp(clock, 5'000, 100'002 * kMs), 100'002 * kMs);
    // Two presses a second apart, both read in one frame after a hitch.
    const uint64_t first = event_clock_stamp(clock, 6'000, 102'500 * kMs);
    const uint64_t second = event_clock_stamp(clock, 7'000, 102'500 * kMs);
    EXPECT_EQ(first, 101'002 * kMs);
    EXPECT_EQ(second - first, 1'000 * kMs);
    // An event that waited less teaches a smaller offset.
    EXPECT_EQ(event_clock_stamp(clock, 8'000, 103'001 * kMs), 103'001 * kMs);
    EXPECT_EQ(event_clock_stamp(clock, 8'500, 103'600 * kMs), 103'501 * kMs);
}

TEST(EventClock, WithoutAStampTheReadTimeAndNeverBackwards) {
    EventClock clock;
    EXPECT_EQ(event_clock_stamp(clock, std::nullopt, 50 * kMs), 50 * kMs);
    EXPECT_EQ(event_clock_stamp(clock, 1'000, 60 * kMs), 60 * kMs);
    // A stamp older than the one before (the systems do not promise order) keeps the order.
    EXPECT_EQ(event_clock_stamp(clock, 990, 61 * kMs), 60 * kMs);
    // Never later than the moment it was read.
    EXPECT_EQ(event_clock_stamp(clock, 1'100, 62 * kMs), 62 * kMs);
}

TEST(EventClock, TheThirtyTwoBitStampWrapsAndAJumpIsLearntAgain) {
    EventClock clock;
    const uint64_t start = 10'000'000 * kMs;
    EXPECT_EQ(event_clock_stamp(clock, 0xFFFF'FF00u, start), start);
    // 0x200 ms later the stamp has wrapped round to 0x100.
    EXPECT_EQ(event_clock_stamp(clock, 0x100u, start + 0x300 * kMs), start + 0x200 * kMs);
    // The system's clock jumps back an hour: its stamps are not an hour old.
    EXPECT_EQ(event_clock_stamp(clock, 0x200u - 3'600'000u, start + 0x400 * kMs), start + 0x400 * kMs);
    EXPECT_EQ(event_clock_stamp(clock, 0x300u - 3'600'000u, start + 0x500 * kMs), start + 0x500 * kMs);
}

}  // namespace
