/*
 * Measures the start-up against one monotonic begin mark and logs the result in a single line at
 * the first title frame, if ZARN_BOOT_TIMES is set.
 */
#include "client/startup_times.h"

#include <string>

#include "client/game_log.h"
#include "platform/clock.h"
#include "platform/env.h"

namespace {

std::string millis_since(const StartupTimes& times, uint64_t mark) {
    // A mark not later than the begin reads as 0 ms, where the unsigned subtraction would wrap.
    // Fractions are dropped: 1,999,999 ns reads as 1 ms.
    return std::to_string(mark > times.begin ? (mark - times.begin) / 1'000'000 : 0) + " ms";
}

}  // namespace

StartupTimes startup_times_start() {
    StartupTimes times;
    times.enabled = env_get("ZARN_BOOT_TIMES").has_value();
    times.begin = clock_monotonic_nanos();
    return times;
}

uint64_t startup_times_now() { return clock_monotonic_nanos(); }

void startup_times_first_title_frame(StartupTimes& times) {
    // May be called on every title frame, since only the first one logs.
    if (!times.enabled || times.logged) return;
    times.logged = true;
    game_log_line("Starttijden: venster " + millis_since(times, times.window) + ", laadscherm " +
                  millis_since(times, times.loading_start) + " tot " + millis_since(times, times.loading_end) +
                  ", eerste titelbeeld " + millis_since(times, startup_times_now()));
}
