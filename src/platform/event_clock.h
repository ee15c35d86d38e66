// When a window event happened, on the monotonic clock the game reads.
//
// The systems stamp input with a clock of their own: X11's server time and Win32's
// message time, both 32-bit milliseconds that wrap after 49.7 days and start at an
// unknown point. The stamp is mapped onto the monotonic clock through the smallest
// lag seen so far between a stamp and the moment its event was read (the event that
// waited least shows the two clocks' offset best), so events read together after a
// frame hitch keep the distance they had when they happened.
#pragma once

#include <cstdint>
#include <optional>

struct EventClock {
    bool started = false;
    uint32_t last_raw = 0;      // the last system stamp, as it came
    int64_t last_millis = 0;    // the same, unwrapped
    int64_t offset_nanos = 0;   // monotonic minus system time, the smallest seen
    uint64_t last_stamp = 0;    // stamps never go back
};

// The event's time: from the system's stamp when it has one, else the moment it was
// read. Never later than `read_nanos` and never earlier than the stamp before it.
uint64_t event_clock_stamp(EventClock& clock, std::optional<uint32_t> system_millis, uint64_t read_nanos);
