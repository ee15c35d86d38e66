// Mixing the mixer's voices into one output buffer: linear-interpolation resampling,
// a gain ramp over the buffer from each voice's last gains to its new ones, the ends
// and loops of sources, and a soft clip before the 16-bit samples.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "audio/mixer.h"

struct StereoFrame {
    float left = 0, right = 0;
};

// Frame k of a source, or false when it has none. A mono source gives its sample on
// both sides; channels past the second are ignored. A streaming source decodes as far
// as frame k and drops what lies more than 8192 frames behind it.
bool audio_source_frame(VoiceSource& source, uint64_t k, StereoFrame& out);

// Mixes every voice into `scratch` (interleaved stereo, even length; overwritten) and
// removes the voices that finished: those whose source ran out (a looping one only
// when it has no frame 0) and those stopped, which fade to silence over this buffer.
// The caller holds the mixer's lock.
void mixer_mix(Mixer& mixer, std::span<float> scratch);

// The soft clip above 0.9 and the conversion to 16 bits, truncating toward zero; NaN
// becomes 0. `out` is as long as `scratch`.
void audio_convert_to_i16(std::span<const float> scratch, std::span<int16_t> out);

// What the output thread keeps from mix to mix.
struct AudioMixState {
    MixerHandle mixer;
    std::vector<float> scratch;
};

// One output buffer (an even number of samples): the voices mixed under the mixer's
// lock, silence while it is poisoned, converted after the lock is released.
void audio_mix_into(AudioMixState& state, std::span<int16_t> out);
