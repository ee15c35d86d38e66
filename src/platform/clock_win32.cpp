#include "platform/clock.h"

#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

namespace {

// 100-nanosecond steps between 1601-01-01 (the FILETIME epoch) and 1970-01-01.
constexpr uint64_t kUnixEpochInFileTime = 116444736000000000ull;

uint64_t performance_frequency() {
    static const uint64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<uint64_t>(f.QuadPart);
    }();
    return frequency;
}

}  // namespace

uint64_t clock_monotonic_nanos() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    const uint64_t ticks = static_cast<uint64_t>(counter.QuadPart);
    const uint64_t frequency = performance_frequency();
    // Split so that ticks * 10^9 cannot overflow after a long uptime.
    return ticks / frequency * 1000000000ull + ticks % frequency * 1000000000ull / frequency;
}

uint64_t clock_unix_nanos() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    const uint64_t steps = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    if (steps < kUnixEpochInFileTime) return 0;
    return (steps - kUnixEpochInFileTime) * 100;
}

LocalTime clock_local_now() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    LocalTime out;
    out.year = now.wYear;
    out.month = now.wMonth;
    out.day = now.wDay;
    out.hour = now.wHour;
    out.minute = now.wMinute;
    out.second = now.wSecond;
    out.millisecond = now.wMilliseconds;
    return out;
}

void clock_sleep_millis(uint32_t milliseconds) {
    // INFINITE is 0xFFFFFFFF: sleep that one value in two parts rather than forever.
    if (milliseconds == INFINITE) {
        Sleep(milliseconds - 1);
        milliseconds = 1;
    }
    Sleep(milliseconds);
}

void clock_raise_timer_resolution() { timeBeginPeriod(1); }
