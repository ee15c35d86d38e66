/*
 * Turns clock readings into whole ticks plus a fraction, and holds a frame back until its time is
 * up. frame_advance carries the unused time and the last instant in FrameTiming from one call to
 * the next. frame_pace keeps no state and reaches time only through the FrameClock it is given.
 */
#include "client/frame_timing.h"

#include <algorithm>
#include <thread>

#include "platform/clock.h"

// g++ and clang have the pause hint as a builtin; <immintrin.h> would bring every vector
// intrinsic into the file for this one instruction.
#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <immintrin.h>
#endif

FrameClock frame_clock_system() {
    FrameClock clock;
    clock.now_nanos = clock_monotonic_nanos;
    clock.sleep_nanos = [](uint64_t nanos) { std::this_thread::sleep_for(std::chrono::nanoseconds(nanos)); };
    clock.pause = [] {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
        __builtin_ia32_pause();
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
        _mm_pause();
#endif
    };
    return clock;
}

uint32_t frame_advance(FrameTiming& timing, FrameStats& stats, uint64_t now, bool spawned) {
    // The subtraction is unsigned, so an instant before the previous one must count as 0 instead
    // of wrapping to a huge delta.
    const uint64_t elapsed = now > timing.previous_instant ? now - timing.previous_instant : 0;
    const float raw = static_cast<float>(elapsed / 1000000000u) + static_cast<float>(elapsed % 1000000000u) / 1e9f;
    frame_stats_push(stats, raw);
    timing.frame_delta = std::min(raw, 0.1f);
    // With 0.04 s left over, a 0.3 s frame adds 0.1 and makes 0.14: two ticks, 0.04 s kept,
    // partial_tick 0.8.
    timing.tick_accumulator = std::min(timing.tick_accumulator + timing.frame_delta, 0.25f);
    uint32_t ticks = 0;
    while (timing.tick_accumulator >= kTickSeconds) {
        timing.tick_accumulator -= kTickSeconds;
        if (spawned) ++ticks;
    }
    timing.partial_tick = timing.tick_accumulator / kTickSeconds;
    timing.previous_instant = now;
    return ticks;
}

void frame_pace(const FrameClock& clock, uint64_t frame_start, bool focused, uint32_t fps_limit) {
    if (!focused) {
        clock.sleep_nanos(30'000'000);
        return;
    }
    if (fps_limit == 0) return;
    // A limit of 60 gives 16,666,666 ns; the zero check above keeps the division valid.
    const auto period = static_cast<uint64_t>(1.0 / static_cast<double>(fps_limit) * 1e9);
    const uint64_t target = frame_start + period;
    while (true) {
        const uint64_t now = clock.now_nanos();
        if (now >= target) return;
        const uint64_t remaining = target - now;
        if (remaining > 1'500'000) {
            // With 5 ms left this sleeps 4 ms, then the loop reads the clock again, so an early or
            // late wake-up needs no special case.
            clock.sleep_nanos(remaining - 1'000'000);
        } else {
            clock.pause();
        }
    }
}
