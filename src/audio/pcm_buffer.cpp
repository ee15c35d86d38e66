/*
 * Converts 16-bit samples to floats in one buffer, allocated once at full size.
 */
#include "audio/pcm_buffer.h"

SharedPcm pcm_i16_to_f32(std::span<const int16_t> samples) {
    auto pcm = std::make_shared<PcmBuffer>();
    pcm->samples.reserve(samples.size());
    for (int16_t s : samples) pcm->samples.push_back(static_cast<float>(s) / 32767.0f);
    return pcm;
}
