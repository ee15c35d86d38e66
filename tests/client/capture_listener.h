// Listening to the running game's WAV capture for sounds decoded by libvorbisfile: what
// the voices playing give at each frame, at their gains, and where the capture first
// leaves that. The capture fills at a device's pace, and a loaded machine may start a
// sound at any point of it: a sound's start is found where the capture leaves the
// voices already playing, never from the time it was asked for.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "audio/vorbis_reference.h"
#include "client/wav_capture.h"
#include "platform/clock.h"

#if ZARN_HAVE_VORBIS_REFERENCE

// A sound playing in the capture: its decode, its gain on each side and the frame it
// starts on.
struct Playing {
    const DecodedSound* sound = nullptr;
    double left = 0, right = 0;
    size_t onset = 0;
};

// What the voices give at a frame, in 16-bit steps.
inline double expected_at(const std::vector<Playing>& voices, size_t frame, size_t side) {
    double sum = 0;
    for (const Playing& voice : voices) {
        if (frame < voice.onset || frame - voice.onset >= voice.sound->frames()) continue;
        const std::vector<float>& channel = voice.sound->samples[voice.sound->channels > 1 ? side : 0];
        sum += channel[frame - voice.onset] * (side == 0 ? voice.left : voice.right);
    }
    return sum * 32767.0;
}

inline constexpr double kStepsApart = 2.0;

// The first frame in [from, to) where the capture leaves what the voices give.
inline std::optional<size_t> first_departure(const WavCapture& capture, const std::vector<Playing>& voices,
                                             size_t from, size_t to) {
    for (size_t f = from; f < to && f < capture.frames(); ++f)
        for (size_t side = 0; side < 2; ++side)
            if (std::abs(capture.samples[2 * f + side] - expected_at(voices, f, side)) > kStepsApart) return f;
    return std::nullopt;
}

// Where the capture differs from the voices in [from, to): the frame and both values.
inline std::string describe_departure(const WavCapture& capture, const std::vector<Playing>& voices, size_t from,
                                      size_t to) {
    const std::optional<size_t> f = first_departure(capture, voices, from, to);
    if (!f) return "";
    std::ostringstream text;
    text << "frame " << *f << " (" << *f - from << " after the start): heard " << capture.samples[2 * *f] << ", "
         << capture.samples[2 * *f + 1] << " against " << expected_at(voices, *f, 0) << ", "
         << expected_at(voices, *f, 1);
    return text.str();
}

inline constexpr size_t kHalfSecond = kCaptureRate / 2;
inline constexpr size_t kCheckedStart = kCaptureRate / 10;  // how much of a sound fixes its start
inline constexpr uint64_t kListenPatienceMillis = 120'000;

struct Listener {
    WavCapture capture;

    // Polls until the last half second of the capture is silent; where it then stands.
    size_t wait_silence() {
        const uint64_t deadline = clock_monotonic_millis() + kListenPatienceMillis;
        for (;;) {
            capture.refresh();
            const size_t n = capture.frames();
            if (n >= kHalfSecond && !first_departure(capture, {}, n - kHalfSecond, n)) return n;
            if (clock_monotonic_millis() > deadline) {
                ADD_FAILURE() << "no half second of silence in " << n << " frames";
                return n;
            }
            clock_sleep_millis(20);
        }
    }

    // Polls until the capture leaves what `playing` gives at or after `from`.
    std::optional<size_t> wait_departure(const std::vector<Playing>& playing, size_t from) {
        const uint64_t deadline = clock_monotonic_millis() + kListenPatienceMillis;
        size_t checked = from;
        for (;;) {
            capture.refresh();
            if (std::optional<size_t> f = first_departure(capture, playing, checked, capture.frames())) return f;
            checked = std::max(checked, capture.frames());
            if (clock_monotonic_millis() > deadline) return std::nullopt;
            clock_sleep_millis(20);
        }
    }

    // The frame a new sound starts on, at or after `from`, beside the voices already
    // playing: near the capture's first departure from them, where a tenth of a second
    // of the sound matches.
    std::optional<size_t> wait_onset(const std::vector<Playing>& playing, Playing added, size_t from) {
        const std::optional<size_t> departure = wait_departure(playing, from);
        if (!departure || !capture.wait_frames(*departure + kCheckedStart + 64)) return std::nullopt;
        std::vector<Playing> with = playing;
        with.push_back(added);
        for (size_t onset = *departure >= from + 64 ? *departure - 64 : from; onset <= *departure; ++onset) {
            with.back().onset = onset;
            if (!first_departure(capture, with, onset, onset + kCheckedStart)) return onset;
        }
        with.back().onset = *departure;
        ADD_FAILURE() << "the capture leaves the voices at " << *departure << " but not for this sound: "
                      << describe_departure(capture, with, *departure, *departure + kCheckedStart);
        return std::nullopt;
    }

    // Waits for `sound`, alone after silence from `from` on, and checks it whole and the
    // half second after it.
    void heard_alone(Playing sound, size_t from) {
        const std::optional<size_t> onset = wait_onset({}, sound, from);
        ASSERT_TRUE(onset) << "not heard";
        sound.onset = *onset;
        const size_t end = *onset + sound.sound->frames() + kHalfSecond;
        ASSERT_TRUE(capture.wait_frames(end));
        EXPECT_EQ(describe_departure(capture, {sound}, *onset, end), "");
    }
};

// Gains of a mono voice placed in the world, as the mixer's law gives them: the volume
// falling linearly with distance to 0 at the attenuation distance, and an equal-power
// pan by the direction's share along the listener's right (-x when looking along +z).
inline Playing placed(const DecodedSound& sound, double volume, double dx, double dy, double dz, double attenuation) {
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double g = volume * (1.0 - std::min(d, attenuation) / attenuation);
    const double pan = -dx / d;
    return {&sound, std::sqrt((1.0 - pan) * 0.5) * g, std::sqrt((1.0 + pan) * 0.5) * g, 0};
}

#endif
