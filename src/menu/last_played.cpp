/*
 * Describes in Dutch how long ago a moment was, falling back to a calendar date computed with
 * integer arithmetic alone.
 */
#include "menu/last_played.h"

#include <cstdio>

#include "platform/clock.h"

CivilDate civil_from_days(uint64_t days) {
    // Counted from 0000-03-01, so the leap day falls at the end of each counted year.
    const uint64_t z = days + 719468;
    // 146097 days make 400 Gregorian years, after which the calendar repeats.
    const uint64_t era = z / 146097;
    const uint64_t doe = z - era * 146097;
    const uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const uint64_t mp = (5 * doy + 2) / 153;
    CivilDate date;
    date.day = static_cast<uint32_t>(doy - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<uint32_t>(mp < 10 ? mp + 3 : mp - 9);
    // For day 19723: era 5, doe 8706, yoe 23, doy 306, mp 10, giving 1 January. That month still
    // belongs to the counted year 2023, so 1 is added for 2024.
    date.year = static_cast<int64_t>(yoe + 400 * era) + (date.month <= 2 ? 1 : 0);
    return date;
}

std::string last_played_text(int64_t last_played, uint64_t now_ms) {
    if (last_played <= 0) return "nog nooit gespeeld";
    constexpr uint64_t kMinute = 60'000, kHour = 60 * kMinute, kDay = 24 * kHour;
    const uint64_t then = static_cast<uint64_t>(last_played);
    // A moment later than now counts as 0 elapsed, where the unsigned subtraction would wrap, and
    // reads "zojuist".
    const uint64_t elapsed = now_ms > then ? now_ms - then : 0;
    if (elapsed < kMinute) return "zojuist";
    if (elapsed < 2 * kMinute) return "1 minuut geleden";
    if (elapsed < kHour) return std::to_string(elapsed / kMinute) + " minuten geleden";
    if (elapsed < 2 * kHour) return "1 uur geleden";
    if (elapsed < kDay) return std::to_string(elapsed / kHour) + " uur geleden";
    if (elapsed < 2 * kDay) return "gisteren";
    if (elapsed < 60 * kDay) return std::to_string(elapsed / kDay) + " dagen geleden";
    // Whole days since 1970 are UTC days, so the date shown is the one in UTC.
    const CivilDate date = civil_from_days(then / kDay);
    char text[48];
    std::snprintf(text, sizeof text, "%02u-%02u-%lld", date.day, date.month, static_cast<long long>(date.year));
    return text;
}

std::string last_played_text(int64_t last_played) {
    return last_played_text(last_played, clock_unix_nanos() / 1'000'000);
}
