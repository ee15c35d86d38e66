/*
 * Computes two short sounds from sine waves and seeded noise, so every run gives the same samples.
 * Each builder fills a float buffer at any convenient loudness, and finish then scales it by its
 * own peak to the wanted gain.
 */
#include "client/startup_sounds.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kRate = 44100.0f;

// 32-bit xorshift noise in [-1, 1).
struct Noise {
    // Must start nonzero, since xorshift never leaves 0.
    uint32_t x;
    float next() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return static_cast<float>(x) * 0x1p-32f * 2.0f - 1.0f;
    }
};

// The peak, the round trip through 16 bits that the sound keeps, and back to f32.
SharedPcm finish(const std::vector<float>& raw, float gain) {
    // The tiny floor keeps a silent buffer from dividing by zero.
    float peak = 0.000001f;
    for (float s : raw) peak = std::max(peak, std::fabs(s));
    return pcm_i16_to_f32(pcm_normalise_i16(raw, peak, gain));
}

// The start is a sample index: 16758 is 0.38 s and 22932 is 0.52 s. The w values are angular
// frequencies in radians per second, so 2463.0088 sounds at about 392 Hz.
struct Bell {
    size_t start;
    float gain;
    float w[4];
};

constexpr Bell kBells[] = {
    {16758, 0.35f, {2463.0088f, 4926.0176f, 6797.9043f, 13300.248f}},
    {16758, 0.7f, {4926.0176f, 9852.035f, 13595.809f, 26600.496f}},
    {22932, 0.55f, {7380.858f, 14761.716f, 20371.168f, 39856.633f}},
};

}  // namespace

std::vector<int16_t> pcm_normalise_i16(std::span<const float> samples, float peak, float gain) {
    std::vector<int16_t> out;
    out.reserve(samples.size());
    for (float s : samples) {
        // The loudest sample ends at the gain: with 0.42 it becomes 13762. The clamp has to come
        // before the cast, which is undefined for values out of range.
        const float v = std::clamp(s / peak * gain * 32767.0f, -32768.0f, 32767.0f);
        out.push_back(static_cast<int16_t>(v));  // truncates toward zero
    }
    return out;
}

SharedPcm startup_click_sound() {
    Noise noise{0x12345678u};
    float lp = 0;
    std::vector<float> raw(kStartupClickSamples);
    for (size_t n = 0; n < raw.size(); ++n) {
        const float t = static_cast<float>(n) / kRate;
        // A one-pole low-pass: each sample moves 35% of the way to the new noise value, which
        // dulls the hiss.
        lp = lp + (noise.next() - lp) * 0.35f;
        // The exponential shrinks the sound to about a third every 11 ms, so it has all but died
        // out at the end of its 70 ms.
        raw[n] = (std::sin(t * 9110.619f) * 0.55f + std::sin(t * 18221.238f) * 0.15f + lp * 0.7f) *
                 std::exp(t / -0.011f);
    }
    return finish(raw, 0.42f);
}

SharedPcm startup_jingle() {
    std::vector<float> raw(kStartupJingleSamples, 0.0f);

    Noise noise{0x9E3779B9u};
    float s1 = 0, s2 = 0;
    // Sample 18521 is the last one before 0.42 s, where the fall term reaches 1 and the whoosh
    // fades to nothing.
    for (size_t n = 0; n <= 18521; ++n) {
        const float t = static_cast<float>(n) / kRate;
        // The filter opens from 0.02 to about 0.17, so the noise brightens as it swells. Two
        // passes in a row cut the highs more steeply than one.
        const float a = 0.02f + 0.35f * t;
        const float v = noise.next();
        s1 = s1 + (v - s1) * a;
        s2 = s2 + (s1 - s2) * a;
        // Reaches 1 at 0.38 s, just as the first two bells strike.
        const float rise = t / 0.38f;
        const float fall = std::pow(t / 0.42f, 8.0f);
        raw[n] += 0.35f * s2 * (rise * rise) * (1.0f - fall);
    }

    for (const Bell& bell : kBells) {
        for (size_t k = 0; bell.start + k < raw.size(); ++k) {
            const float t = static_cast<float>(k) / kRate;
            const float partials = std::sin(bell.w[0] * t) * std::exp(-t / 0.9f) +
                                   0.35f * std::sin(bell.w[1] * t) * std::exp(-t / 0.45f) +
                                   0.22f * std::sin(bell.w[2] * t) * std::exp(-t / 0.3f) +
                                   0.08f * std::sin(bell.w[3] * t) * std::exp(-t / 0.12f);
            // Ramps in over 4 ms to avoid a click at the strike, and adds to the buffer because
            // the bells overlap the whoosh and each other.
            raw[bell.start + k] += bell.gain * std::min(t / 0.004f, 1.0f) * partials;
        }
    }

    // Fades the last 13230 samples, 0.3 s, down to exactly 0 at index 70559. These numbers belong
    // to kStartupJingleSamples: with a longer buffer the unsigned subtraction would wrap.
    for (size_t i = 57330; i < raw.size(); ++i) raw[i] *= static_cast<float>(70559 - i) / 13230.0f;
    return finish(raw, 0.5f);
}
