// The two sounds the client computes instead of reading: a short interface click,
// kept as the fallback click while Minecraft's own is unavailable, and the start-up
// jingle (a filtered-noise whoosh and three bell tones) that plays while the loading
// screen opens. Both need no game data.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "audio/pcm_buffer.h"

inline constexpr size_t kStartupClickSamples = 3087;    // 70 ms
inline constexpr size_t kStartupJingleSamples = 70560;  // 1.6 s

// Mono at 44100 Hz. The samples went through 16 bits on the way (pcm_i16_to_f32), so
// every value is a multiple of 1/32767.
SharedPcm startup_click_sound();
SharedPcm startup_jingle();

// Each sample / peak x gain x 32767, clamped to the 16-bit range and truncated toward
// zero.
std::vector<int16_t> pcm_normalise_i16(std::span<const float> samples, float peak, float gain);
