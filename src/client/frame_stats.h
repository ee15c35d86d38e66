// Frames per second, milliseconds per frame and the 1% low, recomputed about twice a
// second from the frames measured since the last computation.
#pragma once

#include <vector>

struct FrameStats {
    std::vector<float> samples;  // frame durations in seconds since the last update
    float fps = 0;
    float ms = 0;
    float low_fps = 0;           // from the slowest 1% of the frames (at least one)
};

// Room for 4096 samples up front, so appending never allocates between two updates
// at any frame rate below 8000 fps.
FrameStats frame_stats_new();

void frame_stats_push(FrameStats& stats, float seconds);

// Computes the three values from the samples and empties them; no samples, no change.
void frame_stats_update(FrameStats& stats);
