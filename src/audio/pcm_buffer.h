// A decoded sound: immutable once built and shared by reference counting between the
// sound cache, the voices that play it and the game.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct PcmBuffer {
    std::vector<float> samples;  // interleaved, frame by frame; nominally -1..1
    uint64_t channels = 1;       // per frame; 0 is read as 1
    uint32_t rate = 44100;       // frames per second of the recording
};

using SharedPcm = std::shared_ptr<const PcmBuffer>;

// One f32 per sample, sample / 32767 (so -32768 becomes a little below -1), mono at
// 44100 Hz: the form of the sounds the game computes itself.
SharedPcm pcm_i16_to_f32(std::span<const int16_t> samples);
