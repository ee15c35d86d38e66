#include "platform/event_clock.h"

#include <algorithm>

namespace {

// A lag this long is no hitch: the system's clock has jumped (a resume, a new X
// server), so its offset is learnt again.
constexpr int64_t kClockJumpNanos = 60'000'000'000;

}  // namespace

uint64_t event_clock_stamp(EventClock& clock, std::optional<uint32_t> system_millis, uint64_t read_nanos) {
    uint64_t stamp = read_nanos;
    if (system_millis) {
        // The wrap-around difference: a stamp a little older than the last one stays older.
        const int64_t millis = clock.started ? clock.last_millis + static_cast<int32_t>(*system_millis - clock.last_raw)
                                             : static_cast<int64_t>(*system_millis);
        const int64_t system_nanos = millis * 1'000'000;
        const int64_t lag = static_cast<int64_t>(read_nanos) - system_nanos;
        if (!clock.started || lag < clock.offset_nanos || lag - clock.offset_nanos > kClockJumpNanos)
            clock.offset_nanos = lag;
        clock.started = true;
        clock.last_raw = *system_millis;
        clock.last_millis = millis;
        const int64_t mapped = system_nanos + clock.offset_nanos;
        stamp = mapped <= 0 ? 0 : std::min(static_cast<uint64_t>(mapped), read_nanos);
    }
    stamp = std::max(stamp, clock.last_stamp);
    clock.last_stamp = stamp;
    return stamp;
}
