// Sounds made at test time (sox signals encoded by oggenc into a temporary folder) and
// the samples that libvorbisfile decodes from them, beside ours.
#pragma once

#include "audio/vorbis_decode.h"
#include "support/platform_skip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#if ZARN_HAVE_VORBIS_REFERENCE
#include <vorbis/vorbisfile.h>
#endif

// `ok` speaks only for opening the stream: both decoders set it before they read samples, so a
// decode that stops partway still has it true, with fewer frames.
struct DecodedSound {
    bool ok = false;
    std::string error;
    uint64_t channels = 0;
    uint32_t rate = 0;
    std::vector<std::vector<float>> samples;  // per channel
    int64_t reference_total = -1;             // ov_pcm_total, for the reference
    // Channel 0 stands for all of them; a sound without channels has no frames.
    uint64_t frames() const { return samples.empty() ? 0 : samples[0].size(); }
};

inline std::vector<uint8_t> read_file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, not an error.
    return {std::istreambuf_iterator<char>(in), {}};
}

// The packets of a file, as our reader takes them out.
inline std::vector<std::vector<uint8_t>> ogg_packets_of(const std::vector<uint8_t>& file) {
    OggReader reader = ogg_reader_borrowing(file);
    std::vector<std::vector<uint8_t>> packets;
    while (auto p = ogg_next_packet(reader)) packets.push_back(*p);
    return packets;
}

inline void append_pcm(DecodedSound& sound, const VorbisPcm& pcm) {
    // Only the first block may set the channel count; later blocks must not have more channels
    // than that.
    if (sound.samples.empty()) sound.samples.resize(pcm.size());
    for (size_t c = 0; c < pcm.size(); ++c) sound.samples[c].insert(sound.samples[c].end(), pcm[c].begin(), pcm[c].end());
}

inline DecodedSound decode_with_ours(const std::vector<uint8_t>& bytes) {
    DecodedSound sound;
    auto stream = vorbis_open_stream_borrowed(bytes);
    if (!stream) {
        sound.error = stream.error().message;
        return sound;
    }
    sound.ok = true;
    sound.channels = stream->channels;
    sound.rate = stream->rate;
    // Sized up front so that a stream that yields no samples still has one empty vector per
    // channel, as the reference side does.
    sound.samples.resize(stream->channels);
    while (auto pcm = vorbis_decode_next(*stream)) append_pcm(sound, *pcm);
    return sound;
}

inline bool reference_available() {
#if ZARN_HAVE_VORBIS_REFERENCE
    return std::system("command -v sox >/dev/null 2>&1 && command -v oggenc >/dev/null 2>&1") == 0;
#else
    return false;
#endif
}

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test's body,
// before any folder is made; from a helper it would leave only the helper.
#define ZARN_SKIP_WITHOUT_VORBIS_REFERENCE()                                                           \
    do {                                                                                               \
        ZARN_SKIP_ON_WINDOWS("the reference decoder and sox/oggenc are Linux programs");               \
        if (!reference_available())                                                                    \
            GTEST_SKIP() << "libvorbis-dev, sox or vorbis-tools missing; scripts/install-deps.sh --tests"; \
    } while (0)

#if ZARN_HAVE_VORBIS_REFERENCE
inline DecodedSound decode_with_reference(const std::filesystem::path& path) {
    DecodedSound sound;
    OggVorbis_File file;
    if (ov_fopen(path.string().c_str(), &file) != 0) {
        sound.error = "ov_fopen";
        return sound;
    }
    // Channels and rate are read once, before the loop, so the file must keep one layout
    // throughout.
    const vorbis_info* info = ov_info(&file, -1);
    sound.ok = true;
    sound.channels = static_cast<uint64_t>(info->channels);
    sound.rate = static_cast<uint32_t>(info->rate);
    sound.samples.resize(sound.channels);
    sound.reference_total = ov_pcm_total(&file, -1);
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        // `got` counts frames per channel, at most 4096. The library owns the buffers behind `pcm`
        // and reuses them, so the samples are copied before the next read.
        const long got = ov_read_float(&file, &pcm, 4096, &section);
        // Zero is the end and a negative value an error; both stop here, and an error shows only
        // as `frames()` falling short of `reference_total`.
        if (got <= 0) break;
        for (uint64_t c = 0; c < sound.channels; ++c) sound.samples[c].insert(sound.samples[c].end(), pcm[c], pcm[c] + got);
    }
    ov_clear(&file);
    return sound;
}
#endif

// A temporary folder for the sounds of one test, removed with it.
struct SoundFolder {
    // The destructor deletes this folder, so pass a SoundFolder by reference: a copy would delete
    // it too when it goes.
    std::filesystem::path path;
    SoundFolder() {
        std::random_device random;
        path = std::filesystem::temp_directory_path() / ("zarn-vorbis-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(path);
    }
    ~SoundFolder() { std::filesystem::remove_all(path); }

    // `sox_signal` follows "sox -R -n -r RATE -c CH -b 16 out.wav"; `oggenc_quality` is -1..10.
    std::filesystem::path encode(const std::string& name, uint32_t rate, unsigned channels, const std::string& sox_signal,
                                 int oggenc_quality) const {
        const std::filesystem::path wav = path / (name + ".wav");
        const std::filesystem::path ogg = path / (name + ".ogg");
        // -R makes sox repeat its random numbers, so noise signals are the same in each run. Paths
        // and signal reach the shell unquoted, so `name` must be free of spaces and shell
        // characters.
        const std::string make = "sox -R -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " +
                                 wav.string() + " " + sox_signal + " 2>/dev/null";
        const std::string enc = "oggenc -Q -q " + std::to_string(oggenc_quality) + " -o " + ogg.string() + " " + wav.string();
        // oggenc runs only if sox succeeded; an empty path tells the caller that either failed.
        if (std::system(make.c_str()) != 0 || std::system(enc.c_str()) != 0) return {};
        return ogg;
    }

    // Runs a shell command in the folder (for joining pieces with sox).
    bool run(const std::string& command) const {
        // In a chain joined by && the first failure gives false, and only the last command's error
        // output is dropped.
        return std::system(("cd " + path.string() + " && " + command + " 2>/dev/null").c_str()) == 0;
    }
};
