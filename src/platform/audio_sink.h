// Where the mixed sound goes: the system's output device (ALSA on Linux, loaded when
// the program runs so that a machine without it simply has no device; waveOut on
// Windows), a WAV file written at the pace of a device, or nowhere. Every sink takes
// 16-bit stereo at 48000 frames a second in buffers of 512 frames and holds at most
// six of them (64 ms) ahead of what is heard.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

inline constexpr uint32_t kSinkRate = 48000;
inline constexpr size_t kSinkBufferFrames = 512;
inline constexpr size_t kSinkBufferSamples = kSinkBufferFrames * 2;
inline constexpr size_t kSinkBuffers = 6;

struct AudioSinkChoice {
    enum class Kind { Default, None, Wav, Alsa };
    Kind kind = Kind::Default;
    std::string name;  // the WAV file's path or the ALSA device's name

    bool operator==(const AudioSinkChoice&) const = default;
};

// ZARN_AUDIO's value: unset or empty = the default device, "none", "wav:PATH",
// "alsa:NAME". Anything else counts as the default device.
AudioSinkChoice audio_sink_choice(const std::optional<std::string>& value);

struct AudioSink {
    // Waits at most `timeout_millis` until a buffer may be written; how many may be
    // written now (0 when the time ran out).
    std::function<size_t(uint32_t timeout_millis)> wait_for_room;
    // One buffer of kSinkBufferSamples interleaved samples.
    std::function<void(std::span<const int16_t>)> write;
    // Lets go of the device or the file; the sink is not used afterwards.
    std::function<void()> close;
};

// The chosen sink, or why there is none ("geen geluidsapparaat ..."). Never blocks on
// a busy device: the answer comes at once.
Result<AudioSink> audio_sink_open(const AudioSinkChoice& choice);

// The system's device: the default one, or on Linux the ALSA device of that name.
Result<AudioSink> audio_sink_open_device(const std::optional<std::string>& name);
