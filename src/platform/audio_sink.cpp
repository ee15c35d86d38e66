/*
 * Turns the audio setting into a choice and opens the sink for it: a WAV file paced by the
 * monotonic clock, or the device through audio_sink_open_device. The three functions of a WAV sink
 * share one WavSink, which lives as long as one of them does. The caller first asks wait_for_room
 * how many buffers fit and then writes no more than that, because write itself does not check for
 * room.
 */
#include "platform/audio_sink.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>

#include "platform/clock.h"
#include "platform/files.h"

namespace {

constexpr uint64_t kNanosPerSecond = 1'000'000'000;

// Lowest byte first whatever the host's byte order, as WAV wants it.
void put_u32(char* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

void put_u16(char* at, uint16_t v) {
    at[0] = static_cast<char>(v & 0xff);
    at[1] = static_cast<char>(v >> 8);
}

std::array<char, 44> wav_header(uint32_t data_bytes) {
    std::array<char, 44> h{};
    std::copy_n("RIFF", 4, h.data());
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 header bytes plus the data,
    // so one buffer of 2048 bytes gives 2084.
    put_u32(h.data() + 4, 36 + data_bytes);
    std::copy_n("WAVEfmt ", 8, h.data() + 8);
    put_u32(h.data() + 16, 16);
    put_u16(h.data() + 20, 1);  // PCM
    put_u16(h.data() + 22, 2);
    put_u32(h.data() + 24, kSinkRate);
    put_u32(h.data() + 28, kSinkRate * 4);
    put_u16(h.data() + 32, 4);
    put_u16(h.data() + 34, 16);
    std::copy_n("data", 4, h.data() + 36);
    put_u32(h.data() + 40, data_bytes);
    return h;
}

// A WAV file that fills like a device: frames are taken at 48000 a second of the
// monotonic clock from the opening on, at most six buffers ahead, and the header
// describes every byte written so far, so the file can be read while it grows and
// after the program was ended without warning.
struct WavSink {
    std::fstream file;
    uint64_t start_nanos = 0;
    // Also counts frames the file no longer took, so it can run ahead of data_bytes / 4.
    uint64_t frames_written = 0;
    uint32_t data_bytes = 0;
    bool failed = false;

    uint64_t frames_heard(uint64_t now) const {
        const uint64_t elapsed = now - start_nanos;
        // Whole seconds and the rest are multiplied apart, since nanoseconds times 48000 would
        // overflow 64 bits after about four days. 1.5 s gives 48000 + 24000 = 72000 frames.
        return elapsed / kNanosPerSecond * kSinkRate + elapsed % kNanosPerSecond * kSinkRate / kNanosPerSecond;
    }

    size_t room(uint64_t now) const {
        // At the start nothing has been heard and the limit is 6 * 512 = 3072 frames, so six
        // buffers fit. Room for part of a buffer counts as none.
        const uint64_t limit = frames_heard(now) + kSinkBuffers * kSinkBufferFrames;
        return limit > frames_written ? static_cast<size_t>((limit - frames_written) / kSinkBufferFrames) : 0;
    }

    size_t wait_for_room(uint32_t timeout_millis) {
        const uint64_t deadline = clock_monotonic_nanos() + uint64_t{timeout_millis} * 1'000'000;
        for (;;) {
            const uint64_t now = clock_monotonic_nanos();
            if (const size_t buffers = room(now); buffers > 0) return buffers;
            if (now >= deadline) return 0;
            // Until one buffer's worth more has been heard, or the time is up.
            const uint64_t short_frames =
                frames_written + kSinkBufferFrames - (frames_heard(now) + kSinkBuffers * kSinkBufferFrames);
            // With six buffers written at time zero 512 frames are short: 10,666,667 ns, rounded
            // up to a sleep of 11 ms. Rounding down could wake too early and go round again.
            const uint64_t until = std::min(deadline - now, short_frames * kNanosPerSecond / kSinkRate + 1);
            clock_sleep_millis(static_cast<uint32_t>((until + 999'999) / 1'000'000));
        }
    }

    void write(std::span<const int16_t> samples) {
        // The pace holds also once the file can take no more: a WAV file's sizes are
        // 32 bits, so it ends at 4 GiB (about six hours).
        frames_written += samples.size() / 2;
        // The 36 is kept free because the RIFF size, data plus 36, must fit in 32 bits too. A
        // buffer that does not fit is dropped whole.
        if (failed || uint64_t{data_bytes} + samples.size() * 2 > 0xffffffffull - 36) return;
        std::string bytes(samples.size() * 2, '\0');
        for (size_t i = 0; i < samples.size(); ++i) put_u16(bytes.data() + 2 * i, static_cast<uint16_t>(samples[i]));
        // The last write left the position just behind the header, so each buffer must first seek
        // to the end.
        file.seekp(0, std::ios::end);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        data_bytes += static_cast<uint32_t>(bytes.size());
        const std::array<char, 44> header = wav_header(data_bytes);
        file.seekp(0);
        file.write(header.data(), header.size());
        file.flush();
        // One failure ends the writing to the file for good, while frames_written keeps the pace.
        failed = !file.good();
    }
};

Result<AudioSink> wav_sink_open(const std::string& path) {
    auto sink = std::make_shared<WavSink>();
    sink->file.open(path_from_utf8(path), std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    if (!sink->file) return other_error("kan het geluidsbestand " + path + " niet maken");
    const std::array<char, 44> header = wav_header(0);
    sink->file.write(header.data(), header.size());
    sink->file.flush();
    if (!sink->file) return other_error("kan het geluidsbestand " + path + " niet schrijven");
    // The clock starts after the header is written, so a slow file creation does not count as
    // sound already heard.
    sink->start_nanos = clock_monotonic_nanos();
    AudioSink out;
    out.wait_for_room = [sink](uint32_t timeout) { return sink->wait_for_room(timeout); };
    out.write = [sink](std::span<const int16_t> samples) { sink->write(samples); };
    out.close = [sink] { sink->file.close(); };
    return out;
}

}  // namespace

AudioSinkChoice audio_sink_choice(const std::optional<std::string>& value) {
    if (!value) return {};
    const std::string_view text = *value;
    if (text == "none") return {AudioSinkChoice::Kind::None, ""};
    // The size test sends a bare "wav:" without a path to the default device; "alsa:" below works
    // alike.
    if (text.starts_with("wav:") && text.size() > 4) return {AudioSinkChoice::Kind::Wav, std::string(text.substr(4))};
    if (text.starts_with("alsa:") && text.size() > 5) return {AudioSinkChoice::Kind::Alsa, std::string(text.substr(5))};
    return {};
}

Result<AudioSink> audio_sink_open(const AudioSinkChoice& choice) {
    switch (choice.kind) {
        case AudioSinkChoice::Kind::None:
            // No sound is an error to the caller, not a sink that swallows samples.
            return other_error("geen geluidsapparaat gekozen");
        case AudioSinkChoice::Kind::Wav:
            return wav_sink_open(choice.name);
        case AudioSinkChoice::Kind::Alsa:
            return audio_sink_open_device(choice.name);
        case AudioSinkChoice::Kind::Default:
            break;
    }
    return audio_sink_open_device(std::nullopt);
}
