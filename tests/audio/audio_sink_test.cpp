// The sinks behind the output thread: ZARN_AUDIO's choice, the WAV file's header and
// pace, ALSA's bytes against the WAV file's for the same mixing, and the thread's
// report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "alsa_capture.h"
#include "audio/audio_output.h"
#include "mixer_script.h"
#include "platform/clock.h"
#include "support/platform_skip.h"
#include "support/scoped_env.h"

namespace {

std::string read_bytes(const std::filesystem::path& path) {
    // Binary mode keeps Windows from translating line ends, which would change sizes and samples.
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Builds the number from its highest byte down, so the result is little-endian on any host: 04 00
// 10 00 gives 0x00100004. The caller makes sure that four bytes are left from `at`.
uint32_t u32_at(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return v;
}

// A folder named after the running test, so it can only be made inside one, and two in the same
// test would share a path. Leftovers of an earlier run are removed first, so old files cannot pass
// for new ones.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        path = std::filesystem::temp_directory_path() /
               ("zarn-sink-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ignored;  // a file the output thread still writes stays on Windows
        std::filesystem::remove_all(path, ignored);
    }
};

TEST(AudioSink, TheChoiceOfZarnAudio) {
    using Kind = AudioSinkChoice::Kind;
    struct Case {
        std::optional<std::string> value;
        AudioSinkChoice choice;
    };
    // Only the leading word and its colon are cut off, so a device name keeps its own colon and
    // comma. A wav: without a path and an unknown word fall back to the default.
    const Case cases[] = {
        {std::nullopt, {Kind::Default, ""}},
        {"", {Kind::Default, ""}},
        {"none", {Kind::None, ""}},
        {"wav:/tmp/a b.wav", {Kind::Wav, "/tmp/a b.wav"}},
        {"alsa:hw:1,0", {Kind::Alsa, "hw:1,0"}},
        {"wav:", {Kind::Default, ""}},
        {"pulse", {Kind::Default, ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(audio_sink_choice(c.value), c.choice) << c.value.value_or("(unset)");
    EXPECT_FALSE(audio_sink_open({Kind::None, ""}).ok());
}

TEST(AudioSink, TheWavFileIsValidAfterEveryBufferAndKeepsTheDevicesPace) {
    TempFolder folder;
    const std::filesystem::path wav = folder.path / "out.wav";
    const uint64_t opened_at = clock_monotonic_nanos();
    Result<AudioSink> sink = audio_sink_open({AudioSinkChoice::Kind::Wav, wav.string()});
    ASSERT_TRUE(sink.ok()) << sink.error().message;
    EXPECT_EQ(sink->wait_for_room(0), kSinkBuffers);  // six buffers ahead at the start
    std::vector<int16_t> buffer(kSinkBufferSamples);
    for (size_t b = 0; b < kSinkBuffers + 2; ++b) {
        ASSERT_GT(sink->wait_for_room(1000), 0u);
        // The values differ per buffer and include negative ones: for b = 0 and i = 0 the unsigned
        // sum wraps below zero, and the cast brings back -600.
        for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<int16_t>(b * 1000 + i - 600);
        sink->write(buffer);
        // Read while the sink is still open: every write has to leave the sizes in the header up
        // to date and its samples in the file.
        const std::string bytes = read_bytes(wav);
        const uint32_t data = static_cast<uint32_t>((b + 1) * kSinkBufferSamples * 2);
        ASSERT_EQ(bytes.size(), 44 + data);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        // The RIFF size does not count its own first eight bytes: 44 - 8 = 36, plus the samples.
        EXPECT_EQ(u32_at(bytes, 4), 36 + data);
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(u32_at(bytes, 24), 48000u);
        EXPECT_EQ(u32_at(bytes, 28), 192000u);
        EXPECT_EQ(u32_at(bytes, 32), 0x00100004u);  // block alignment 4, 16 bits
        EXPECT_EQ(bytes.substr(36, 4), "data");
        EXPECT_EQ(u32_at(bytes, 40), data);
        // Little-endian samples: the last one written.
        EXPECT_EQ(static_cast<int16_t>(u32_at(bytes, bytes.size() - 4) >> 16), buffer.back());
    }
    // Eight buffers written and at most six ahead: two buffers of time must have passed.
    EXPECT_GE(clock_monotonic_nanos() - opened_at, 2 * kSinkBufferFrames * 1'000'000'000ull / kSinkRate);
    sink->close();
}

TEST(AudioSink, AlsaReceivesTheBytesTheWavFileHoldsForTheSameScript) {
    ZARN_SKIP_ON_WINDOWS("ALSA is the Linux device");
    if (!std::filesystem::exists(kDebianAlsaConf)) GTEST_SKIP() << "no " << kDebianAlsaConf << " (Debian libasound2-data)";
    TempFolder folder;
    const std::filesystem::path capture = folder.path / "alsa.raw";
    EnvGuard guard("ALSA_CONFIG_PATH");
    // alsa-lib looks at this variable when it loads its configuration, so it must be set before
    // the device is opened.
    ASSERT_TRUE(env_set("ALSA_CONFIG_PATH", write_alsa_capture_config(folder.path, capture)).ok());
    Result<AudioSink> alsa = audio_sink_open({AudioSinkChoice::Kind::Alsa, "zarn_capture"});
    // Only a missing library skips the test; any other failure to open reaches the assertion
    // below.
    if (!alsa && alsa.error().message.find("libasound.so.2 ontbreekt") != std::string::npos)
        GTEST_SKIP() << "libasound2 is not installed";
    ASSERT_TRUE(alsa.ok()) << alsa.error().message;
    Result<AudioSink> wav = audio_sink_open({AudioSinkChoice::Kind::Wav, (folder.path / "out.wav").string()});
    ASSERT_TRUE(wav.ok());
    size_t buffers = 0;
    run_mixer_script(random_mixer_script(7, 200), [&](const std::vector<int16_t>& mixed) {
        EXPECT_GT(alsa->wait_for_room(50), 0u);
        alsa->write(mixed);
        wav->write(mixed);
        ++buffers;
    });
    // Both sinks are closed before their files are read, so that bytes still held back get written
    // out.
    alsa->close();
    wav->close();
    const std::string raw = read_bytes(capture);
    const std::string wav_bytes = read_bytes(folder.path / "out.wav");
    ASSERT_EQ(buffers, 200u);
    ASSERT_EQ(wav_bytes.size(), 44 + 200 * kSinkBufferSamples * 2);
    EXPECT_EQ(raw.size(), wav_bytes.size() - 44);
    // Compared as one bool, because EXPECT_EQ would print two strings of 409600 bytes on a
    // failure. The capture is raw, so the WAV file's 44 header bytes are cut off first.
    EXPECT_TRUE(raw == wav_bytes.substr(44)) << "the captured bytes differ from the WAV file's";
}

TEST(AudioSink, AnAlsaDeviceThatDoesNotExistIsNoDevice) {
    ZARN_SKIP_ON_WINDOWS("ALSA is the Linux device");
    TempFolder folder;
    EnvGuard guard("ALSA_CONFIG_PATH");
    ASSERT_TRUE(env_set("ALSA_CONFIG_PATH", write_alsa_capture_config(folder.path, folder.path / "x.raw")).ok());
    const Result<AudioSink> sink = audio_sink_open({AudioSinkChoice::Kind::Alsa, "zarn_no_such_device"});
    ASSERT_FALSE(sink.ok());
    EXPECT_TRUE(sink.error().message.starts_with("geen geluidsapparaat")) << sink.error().message;
}

TEST(AudioOutput, TheThreadReportsTheSinkAndMixesIntoIt) {
    TempFolder folder;
    MixerHandle silent = mixer_new();
    EXPECT_FALSE(audio_output_start(silent, {AudioSinkChoice::Kind::None, ""}));
    // Without a device voices still get ids; nothing mixes or removes them.
    EXPECT_EQ(mixer_submit(*silent, std::make_shared<PcmBuffer>(), VoiceParams{}), 1u);
    // Read without the lock, which is fine here because no output thread was started for this
    // mixer.
    EXPECT_EQ(silent->mixer.voices.size(), 1u);

    // With a WAV file: the thread keeps going for the rest of the test program, a
    // buffer every 10.7 ms, into a file of its own.
    const std::filesystem::path wav = folder.path / "thread.wav";
    MixerHandle mixer = mixer_new();
    ASSERT_TRUE(audio_output_start(mixer, {AudioSinkChoice::Kind::Wav, wav.string()}));
    auto pcm = std::make_shared<PcmBuffer>();
    // Two channels at the output's own rate need no interpolation and do not get the sqrt(0.5) of
    // a mono sound, so all 4800 frames come out as one known value.
    pcm->channels = 2;
    pcm->rate = 48000;
    pcm->samples.assign(2 * 4800, 0.25f);
    ASSERT_EQ(mixer_submit(*mixer, pcm, VoiceParams{}), 1u);
    // Wait (up to ten seconds) until the voice has played out and gone.
    for (int i = 0; i < 1000; ++i) {
        {
            // The lock lives only in this inner block. Held through the sleep, it would keep the
            // output thread from mixing and the voice from ending.
            MixerLock lock(*mixer);
            if (lock.mixer().voices.empty()) break;
        }
        clock_sleep_millis(10);
    }
    {
        MixerLock lock(*mixer);
        ASSERT_TRUE(lock.mixer().voices.empty());
    }
    const std::string bytes = read_bytes(wav);
    size_t heard = 0;
    // Counts matching stereo frames wherever they are, since silence may surround the sound. The
    // bound leaves out a part frame at the end, as the thread is still writing.
    for (size_t at = 44; at + 4 <= bytes.size(); at += 4) heard += (u32_at(bytes, at) == 0x1fff1fffu);
    EXPECT_EQ(heard, 4800u);  // 0.25 x 32767 = 8191 on both sides, for every frame of the sound
}

}  // namespace
