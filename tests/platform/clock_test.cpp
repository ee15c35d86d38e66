#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/process.h"
#include "support/platform_skip.h"

TEST(Clock, LocalTimeAgreesWithTheDateTool) {
    ZARN_SKIP_ON_WINDOWS("starts the date tool");
    // Compared only when no minute boundary passed while date ran.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const LocalTime before = clock_local_now();
        ProcessOptions options;
        options.program = "date";
        options.args = {"+%Y-%m-%d %H:%M"};
        options.stdout_mode = StdioMode::Pipe;
        auto child = process_start(options);
        ASSERT_TRUE(child.ok());
        auto out = process_communicate(child.value(), {});
        ASSERT_TRUE(out.ok());
        const LocalTime after = clock_local_now();
        if (before.minute != after.minute || before.hour != after.hour) continue;
        char expected[32];
        snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d\n", before.year, before.month, before.day,
                 before.hour, before.minute);
        EXPECT_EQ(out->out, expected);
        EXPECT_GE(before.second, 0);
        EXPECT_LE(before.second, 60);
        EXPECT_LT(before.millisecond, 1000);
        return;
    }
}

TEST(Clock, MonotonicClockCoversASleep) {
    const uint64_t start = clock_monotonic_nanos();
    clock_sleep_millis(20);
    EXPECT_GE(clock_monotonic_nanos() - start, 20u * 1000000u);
    EXPECT_GT(clock_unix_nanos(), uint64_t{1600000000} * 1000000000u);
}
