// With ZARN_BOOT_TIMES set, the game thread's own start-up marks, logged once at the
// first frame of the title menu: when the window stood, when the loading screen began
// and ended and when that frame was drawn, in milliseconds since the game began.
#pragma once

#include <cstdint>

struct StartupTimes {
    bool enabled = false;
    uint64_t begin = 0;  // monotonic nanoseconds
    uint64_t window = 0, loading_start = 0, loading_end = 0;
    bool logged = false;
};

// Starts the clock when the variable is set.
StartupTimes startup_times_start();
// Now, as a mark.
uint64_t startup_times_now();
// Logs the line at the first call after the loading screen.
void startup_times_first_title_frame(StartupTimes& times);
