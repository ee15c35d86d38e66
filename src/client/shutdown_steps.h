// Where the way out's time goes: after the last frame each step of the release writes
// one log line with the milliseconds since that frame ended ("Afsluiten: venster weg na
// 0.4 ms"), so a close that takes long shows which step held it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ShutdownSteps {
    uint64_t start_nanos = 0;
};

// The clock of the way out, started now (when the frame loop has ended).
ShutdownSteps shutdown_steps_start();

// The log line for a step done `elapsed_nanos` after the start.
std::string shutdown_step_line(std::string_view step, uint64_t elapsed_nanos);

// Logs the step as done now.
void shutdown_step_done(const ShutdownSteps& steps, std::string_view step);
