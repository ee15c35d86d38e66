// Lying in a bed: the server marks the local player's bed in its synced data; the
// game keeps where the bed is and counts the ticks the screen darkens and clears.
#pragma once

#include <cstdint>

#include "net/play_types.h"

struct WorldState;

inline constexpr int32_t kSleepFullTicks = 100;  // fully dark
inline constexpr int32_t kSleepEndTicks = 110;   // cleared again after waking

struct SleepState {
    bool sleeping = false;
    BlockPosition bed;
    int32_t timer = 0;  // 0..110

    friend bool operator==(const SleepState&, const SleepState&) = default;
};

// One tick: asleep while the local player's entity carries a bed position; a new bed
// stops the player. The sleep overlay's copy of the timer follows.
void sleep_tick_step(WorldState& world);
