// The time rules of the frame loop: the frame delta with its 20 Hz tick accumulator,
// and the pacing after the present. The clock and the sleep are handed in, so the
// rules can be checked against a clock that only moves when told to.
#pragma once

#include <cstdint>
#include <functional>

#include "client/frame_stats.h"
#include "world/entity_store.h"  // kTickSeconds, the one 20 Hz tick of world and frame loop

struct FrameClock {
    std::function<uint64_t()> now_nanos;               // monotonic
    std::function<void(uint64_t nanos)> sleep_nanos;
    std::function<void()> pause;                        // one spin step (the processor's pause hint)
};

// The process's monotonic clock, sleep and pause.
FrameClock frame_clock_system();

struct FrameTiming {
    uint64_t previous_instant = 0;  // the measurement instant of the previous frame
    float frame_delta = 0;          // seconds, at most 0.1
    float tick_accumulator = 0;     // seconds, at most 0.25, below 0.05 after each frame
    float partial_tick = 0;         // 0..1 between the last tick and the next
};

// Step 7 of a frame at instant `now`: the raw delta goes whole into the statistics,
// at most 0.1 s of it into the accumulator, which is used up in 0.05 s steps.
// Returns how many ticks to run; before the player has spawned the steps are taken
// off without ticking (0).
uint32_t frame_advance(FrameTiming& timing, FrameStats& stats, uint64_t now, bool spawned);

// Waits after the present. Focused with a limit: until frame start + 1/limit,
// sleeping while more than 1.5 ms remain (1 ms short of the target, for the sleep's
// lateness) and spinning for the rest. Focused without a limit: no wait. Unfocused:
// 30 ms whatever the limit.
void frame_pace(const FrameClock& clock, uint64_t frame_start, bool focused, uint32_t fps_limit);
