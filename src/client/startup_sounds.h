// The two sounds the client computes instead of reading: a short interface click,
// kept as the fallback click while Minecraft's own is unavailable, and the start-up
// jingle (a filtered-noise whoosh and three bell tones) that plays while the loading
// screen opens. Both need no game data.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Mono f32 samples as the mixer takes them. The samples went through 16 bits on the
// way, so every value is a multiple of 1/32767.
struct SynthesizedSound {
    std::vector<float> samples;
    uint32_t sample_rate = 44100;
    uint16_t channels = 1;
};

// Where a made sound goes: the mixer once there is one; until then the game hands
// the jingle to a sink that drops it.
using SoundSink = std::function<void(SynthesizedSound)>;

inline constexpr size_t kStartupClickSamples = 3087;    // 70 ms
inline constexpr size_t kStartupJingleSamples = 70560;  // 1.6 s

SynthesizedSound startup_click_sound();
SynthesizedSound startup_jingle();

// Each sample / peak x gain x 32767, clamped to the 16-bit range and truncated toward
// zero.
std::vector<int16_t> pcm_normalise_i16(std::span<const float> samples, float peak, float gain);
