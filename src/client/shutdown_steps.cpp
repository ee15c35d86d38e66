/*
 * Times the release after the frame loop: one start mark is taken, and each finished step logs the
 * time since that mark, so the figures add up rather than show each step's own length.
 */
#include "client/shutdown_steps.h"

#include <cstdio>

#include "client/game_log.h"
#include "platform/clock.h"

ShutdownSteps shutdown_steps_start() { return ShutdownSteps{clock_monotonic_nanos()}; }

std::string shutdown_step_line(std::string_view step, uint64_t elapsed_nanos) {
    char millis[32];
    // One decimal: 420,000 ns reads as 0.4.
    std::snprintf(millis, sizeof millis, "%.1f", static_cast<double>(elapsed_nanos) / 1e6);
    return "Afsluiten: " + std::string(step) + " na " + millis + " ms";
}

void shutdown_step_done(const ShutdownSteps& steps, std::string_view step) {
    game_log_line(shutdown_step_line(step, clock_monotonic_nanos() - steps.start_nanos));
}
