#include "platform/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/process.h"
#include "support/platform_skip.h"

namespace {

std::string minute_text(const LocalTime& t) {
    char text[32];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
    return text;
}

void expect_fields_in_range(const LocalTime& t) {
    EXPECT_GE(t.second, 0);
    EXPECT_LE(t.second, 60);
    EXPECT_GE(t.millisecond, 0);
    EXPECT_LT(t.millisecond, 1000);
}

}  // namespace

TEST(Clock, LocalTimeAgreesWithTheDateTool) {
    ZARN_SKIP_ON_WINDOWS("starts the date tool");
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

    std::string printed = out->out;
    ASSERT_EQ(printed.size(), 17u) << printed;
    ASSERT_EQ(printed.back(), '\n');
    printed.pop_back();
    // date read the clock between our two readings, so its minute lies between theirs,
    // whichever came first: a change to winter time turns the clock back. Text of fixed
    // width orders as the time does.
    const std::string first = minute_text(before);
    const std::string last = minute_text(after);
    const auto [low, high] = std::minmax(first, last);
    EXPECT_LE(low, printed);
    EXPECT_LE(printed, high);
    expect_fields_in_range(before);
    expect_fields_in_range(after);
}

TEST(Clock, MonotonicClockCoversASleep) {
    const uint64_t start = clock_monotonic_nanos();
    clock_sleep_millis(20);
    EXPECT_GE(clock_monotonic_nanos() - start, 20u * 1000000u);
    EXPECT_GT(clock_unix_nanos(), uint64_t{1600000000} * 1000000000u);
}
