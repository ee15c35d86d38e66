// How long ago a world was played, as the world list says it, and the calendar date
// of a day count that the text falls back to for old worlds.
#pragma once

#include <cstdint>
#include <string>

struct CivilDate {
    int64_t year = 1970;
    uint32_t month = 1;  // 1..12
    uint32_t day = 1;    // 1..31
    bool operator==(const CivilDate&) const = default;
};

// Days since 1970-01-01 as a date of the proleptic Gregorian calendar (day 19723 is
// 2024-01-01).
CivilDate civil_from_days(uint64_t days);

// "nog nooit gespeeld" for 0 or less; "zojuist", "N minuten geleden", "gisteren", ...
// up to 60 days; after that the date as DD-MM-YYYY. `now_ms` is the wall clock in
// milliseconds since 1970, passed in so the text does not depend on when it is asked.
std::string last_played_text(int64_t last_played, uint64_t now_ms);

// The same against the system clock.
std::string last_played_text(int64_t last_played);
