// What the running game plays, as ZARN_AUDIO=wav:FILE writes it: 48 kHz 16-bit
// interleaved stereo after a 44-byte header, filled at a device's pace while the game
// runs. A capture is read as it grows, only its new bytes each time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/clock.h"

inline constexpr size_t kWavHeaderBytes = 44;
inline constexpr size_t kCaptureRate = 48000;

inline int16_t wav_sample_at(const std::string& bytes, size_t at) {
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// Every sample of the file as it stands.
inline std::vector<int16_t> wav_capture_samples(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<int16_t> out;
    for (size_t at = kWavHeaderBytes; at + 2 <= bytes.size(); at += 2) out.push_back(wav_sample_at(bytes, at));
    return out;
}

struct WavCapture {
    std::filesystem::path path;
    std::vector<int16_t> samples;  // interleaved left, right

    size_t frames() const { return samples.size() / 2; }

    // Appends the whole frames written since the last read.
    void refresh() {
        std::ifstream in(path, std::ios::binary);
        if (!in) return;
        in.seekg(static_cast<std::streamoff>(kWavHeaderBytes + 4 * frames()));
        if (!in) return;
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        const size_t whole = bytes.size() / 4 * 4;
        for (size_t at = 0; at < whole; at += 2) samples.push_back(wav_sample_at(bytes, at));
    }

    // Polls until the capture holds `count` frames; false when it does not within the
    // patience given (a bound on a stuck game, not a measurement).
    bool wait_frames(size_t count, uint64_t patience_millis = 120'000) {
        const uint64_t deadline = clock_monotonic_millis() + patience_millis;
        for (refresh(); frames() < count; refresh()) {
            if (clock_monotonic_millis() > deadline) return false;
            clock_sleep_millis(20);
        }
        return true;
    }
};
