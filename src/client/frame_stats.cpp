/*
 * Collects frame durations and turns each batch into an average rate, an average duration and a
 * rate for the slowest frames, then starts the next batch empty.
 */
#include "client/frame_stats.h"

#include <algorithm>
#include <compare>
#include <cstddef>

FrameStats frame_stats_new() {
    FrameStats stats;
    stats.samples.reserve(4096);
    return stats;
}

void frame_stats_push(FrameStats& stats, float seconds) { stats.samples.push_back(seconds); }

void frame_stats_update(FrameStats& stats) {
    const size_t n = stats.samples.size();
    if (n == 0) return;
    float sum = 0;
    for (float s : stats.samples) sum += s;
    const float mean = sum / static_cast<float>(n);
    stats.fps = 1.0f / std::max(mean, 1e-9f);
    stats.ms = mean * 1000.0f;
    // Integer division rounds down: 250 samples give 2, while 60 give 0, which is raised to 1 so
    // the division by k holds.
    const size_t k = std::max<size_t>(n / 100, 1);
    // Only the slowest k need to be in order, and in front.
    std::partial_sort(stats.samples.begin(), stats.samples.begin() + static_cast<std::ptrdiff_t>(k), stats.samples.end(),
                      [](float a, float b) { return std::strong_order(a, b) > 0; });
    float slow = 0;
    for (size_t i = 0; i < k; ++i) slow += stats.samples[i];
    stats.low_fps = 1.0f / std::max(slow / static_cast<float>(k), 1e-9f);
    // Clearing keeps the capacity, so the reserved room serves the next batch too.
    stats.samples.clear();
}
