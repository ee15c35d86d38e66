/*
 * Reads the system's monotonic and real-time clocks as nanoseconds or as local date and time, and
 * sleeps the full time even when signals interrupt it.
 */
#include "platform/clock.h"

#include <time.h>

#include <cerrno>

uint64_t clock_monotonic_nanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t clock_unix_nanos() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    if (ts.tv_sec < 0) return 0;
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

LocalTime clock_local_now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const time_t seconds = ts.tv_sec;
    tm parts{};
    LocalTime out;
    // If the conversion fails the caller gets the defaults, midnight on 1970-01-01.
    if (localtime_r(&seconds, &parts) == nullptr) return out;
    // tm counts years from 1900 and months from 0.
    out.year = parts.tm_year + 1900;
    out.month = parts.tm_mon + 1;
    out.day = parts.tm_mday;
    out.hour = parts.tm_hour;
    out.minute = parts.tm_min;
    out.second = parts.tm_sec;
    out.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    return out;
}

void clock_sleep_millis(uint32_t milliseconds) {
    timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep leaves the unslept rest in left, so the next round sleeps only that instead of
    // starting over.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
void clock_raise_timer_resolution() {}
