// Clocks and sleeping. Durations are measured with the monotonic clock; the wall
// clock is only for timestamps that people read (file names, chat times).
#pragma once

#include <cstdint>

// Nanoseconds since an arbitrary fixed point; never goes back.
uint64_t clock_monotonic_nanos();

// Milliseconds of the monotonic clock, for deadlines.
inline uint64_t clock_monotonic_millis() { return clock_monotonic_nanos() / 1000000; }

// Wall-clock nanoseconds since 1970-01-01 00:00 UTC; 0 when the clock is set earlier.
uint64_t clock_unix_nanos();

// A moment in the user's local time zone.
struct LocalTime {
    int year = 1970;
    int month = 1;         // 1-12
    int day = 1;           // 1-31
    int hour = 0;          // 0-23
    int minute = 0;        // 0-59
    int second = 0;        // 0-60 (a leap second shows as 60)
    int millisecond = 0;   // 0-999
};

LocalTime clock_local_now();

// Blocks the calling thread for at least the given time.
void clock_sleep_millis(uint32_t milliseconds);

// Asks the system for 1 ms timer resolution for the rest of the process, so a sleep
// ends within about a millisecond of its time. A no-op where that is already so.
void clock_raise_timer_resolution();
