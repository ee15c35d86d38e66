// Mixing into output buffers: ends and loops of sources, fades of stopped voices, the
// soft clip, streaming sources against the same sound as a buffer, and the numpy
// reference over random scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "audio/mix.h"
#include "mixer_script.h"
#include "vorbis_reference.h"
#include "support/platform_skip.h"
#include "support/reference_run.h"
#include "support/test_paths.h"

namespace {

SharedPcm constant(uint64_t channels, uint32_t rate, size_t frames, float value) {
    auto pcm = std::make_shared<PcmBuffer>();
    pcm->channels = channels;
    pcm->rate = rate;
    pcm->samples.assign(frames * channels, value);
    return pcm;
}

// The left samples of one 512-frame buffer.
std::vector<int16_t> mix_left(AudioMixState& state) {
    std::vector<int16_t> out(1024);
    // Every call moves the voices on by one buffer and removes those that have ended, so calls in
    // a row hear successive parts of a sound.
    audio_mix_into(state, out);
    std::vector<int16_t> left;
    for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
    return left;
}

// The frames whose left sample is exactly zero. This marks the gaps only for sources that are
// never zero themselves, such as the constant ones.
std::vector<size_t> silent_frames(const std::vector<int16_t>& left) {
    std::vector<size_t> out;
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i] == 0) out.push_back(i);
    return out;
}

TEST(Mix, ASourceEndsAtTheFirstFrameItDoesNotHaveAndItsVoiceGoesAtTheBuffersEnd) {
    AudioMixState state{mixer_new(), {}};
    ASSERT_EQ(mixer_submit(*state.mixer, constant(1, 44100, 100, 0.5f), VoiceParams{}), 1u);
    const std::vector<int16_t> left = mix_left(state);
    // 108 x 0.91875 = 99.2 is the last frame index below 100.
    EXPECT_EQ(silent_frames(left).front(), 109u);
    EXPECT_EQ(silent_frames(left).size(), 512u - 109u);
    EXPECT_EQ(left[0], 11584);  // 0.5 x sqrt(0.5) x 32767, truncated
    EXPECT_TRUE(state.mixer->mixer.voices.empty());
}

TEST(Mix, ALoopWrapsToFrameZeroAndTheWrapFrameIsSilent) {
    AudioMixState state{mixer_new(), {}};
    VoiceParams loop;
    loop.looping = true;
    // Frames 0 to 9 sound. Output frame 10 finds no source frame 10, goes back to zero and stays
    // silent, so one round takes 11 output frames and the gaps fall at 10, 21 and 32.
    ASSERT_NE(mixer_submit(*state.mixer, constant(1, 48000, 10, 0.5f), loop), 0u);
    const std::vector<size_t> silent = silent_frames(mix_left(state));
    ASSERT_GE(silent.size(), 3u);
    EXPECT_EQ(silent[0], 10u);
    EXPECT_EQ(silent[1], 21u);
    EXPECT_EQ(silent[2], 32u);
    EXPECT_EQ(state.mixer->mixer.voices.size(), 1u);
}

TEST(Mix, AnEmptySourceGoesAtItsFirstMixEvenWhenItLoops) {
    AudioMixState state{mixer_new(), {}};
    VoiceParams loop;
    loop.looping = true;
    ASSERT_NE(mixer_submit(*state.mixer, constant(1, 48000, 0, 0.0f), loop), 0u);
    // A null buffer is accepted and given an id just like an empty one. Neither has a frame to
    // wrap to, so looping must not keep them alive.
    ASSERT_NE(mixer_submit(*state.mixer, nullptr, loop), 0u);
    EXPECT_EQ(silent_frames(mix_left(state)).size(), 512u);
    EXPECT_TRUE(state.mixer->mixer.voices.empty());
}

TEST(Mix, AStopFadesOverOneBufferWhileSilentVoicesThatAreNotStoppedStay) {
    AudioMixState state{mixer_new(), {}};
    const uint64_t id = mixer_submit(*state.mixer, constant(2, 48000, 10000, 0.5f), VoiceParams{});
    VoiceParams quiet;
    quiet.volume = 0;
    mixer_submit(*state.mixer, constant(1, 48000, 10000, 0.5f), quiet);
    VoiceParams far;
    far.position = SoundPosition{{100, 0, 0}, 16};
    mixer_submit(*state.mixer, constant(1, 48000, 10000, 0.5f), far);
    // 0.5 x 32767 = 16383.5, truncated: the stereo voice alone. The voice at volume 0 and the
    // distant one add nothing, yet they stay in the list.
    EXPECT_EQ(mix_left(state)[511], 16383);
    mixer_stop_voice(*state.mixer, id);
    const std::vector<int16_t> left = mix_left(state);
    for (size_t i : {0u, 255u, 510u, 511u}) {
        // The gain falls in a straight line and frame i already has its step: frame 255 is at 1 -
        // 256 / 512 = 0.5, and frame 511 reaches zero, so removing the voice afterwards makes no
        // click.
        const float expected = 0.5f * (1.0f - static_cast<float>(i + 1) / 512.0f) * 32767.0f;
        EXPECT_NEAR(left[i], expected, 1.0) << i;
    }
    EXPECT_EQ(left[511], 0);
    ASSERT_EQ(state.mixer->mixer.voices.size(), 2u);
    // The stopped voice had id 1; the others keep their ids and their order.
    EXPECT_EQ(state.mixer->mixer.voices[0].id, 2u);
}

TEST(Mix, AVolumeChangeRampsOverOneBuffer) {
    AudioMixState state{mixer_new(), {}};
    const uint64_t id = mixer_submit(*state.mixer, constant(2, 48000, 10000, 0.5f), VoiceParams{});
    // One buffer at full volume comes first, so that the ramp has a gain of 1 to start from.
    mix_left(state);
    mixer_set_voice_volume(*state.mixer, id, 0.5f);
    const std::vector<int16_t> left = mix_left(state);
    EXPECT_EQ(left[0], 16367);    // 0.5 x (1 - 0.5 x 1/512)
    EXPECT_EQ(left[255], 12287);  // halfway
    EXPECT_EQ(left[511], 8191);
}

TEST(Mix, TheLastFrameInterpolatesAgainstItself) {
    AudioMixState state{mixer_new(), {}};
    auto pcm = std::make_shared<PcmBuffer>();
    pcm->channels = 2;
    pcm->rate = 24000;  // half a source frame per output frame
    // At half a frame per output frame the positions are 0, 0.5, 1, 1.5 and 2. Position 0.5 gives
    // 0.4 x 32767 = 13106; position 1.5 has no next frame and repeats 0.8, which gives 26213;
    // position 2 is past the end and silent.
    pcm->samples = {0.0f, 0.0f, 0.8f, 0.8f};
    ASSERT_NE(mixer_submit(*state.mixer, pcm, VoiceParams{}), 0u);
    const std::vector<int16_t> left = mix_left(state);
    EXPECT_EQ(std::vector<int16_t>(left.begin(), left.begin() + 5), (std::vector<int16_t>{0, 13106, 26213, 26213, 0}));
}

TEST(Mix, TheSoftClipAndTheConversionTo16Bits) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<float> sums = {1.5f, -1.5f, -0.5f, 0.9f, 0.25f, nan, inf, -inf, 0.0f};
    std::vector<int16_t> out(sums.size());
    audio_convert_to_i16(sums, out);
    // Up to 0.9 the conversion is linear and truncates towards zero: -0.5 gives -16383. 1.5 is
    // bent to just below full scale, infinities land on full scale, and NaN becomes silence. The
    // negative side stops at -32767, mirroring the positive one.
    EXPECT_EQ(out, (std::vector<int16_t>{32766, -32766, -16383, 29490, 8191, 0, 32767, -32767, 0}));
}

// The seed sounds of the Vorbis fuzzer: short files that every platform has.
std::vector<uint8_t> seed_file(const char* name) {
    return read_file_bytes(std::filesystem::path(test_source_dir()) / "tests/audio/fuzz_seeds/vorbis_fuzz" / name);
}

SharedPcm decoded_whole(const std::vector<uint8_t>& bytes) {
    const DecodedSound sound = decode_with_ours(bytes);
    auto pcm = std::make_shared<PcmBuffer>();
    pcm->channels = sound.channels;
    pcm->rate = sound.rate;
    // The decoder keeps one array per channel, while a PcmBuffer interleaves them, so the channels
    // form the inner loop.
    for (uint64_t f = 0; f < sound.frames(); ++f)
        for (uint64_t c = 0; c < sound.channels; ++c) pcm->samples.push_back(sound.samples[c][f]);
    return pcm;
}

// The same sound played as a buffer and as a stream, each in its own mixer, over
// `buffers` buffers; true when every sample agrees.
void expect_stream_plays_as_buffer(const std::vector<uint8_t>& bytes, VoiceParams params, int buffers) {
    AudioMixState as_buffer{mixer_new(), {}}, as_stream{mixer_new(), {}};
    ASSERT_NE(mixer_submit(*as_buffer.mixer, decoded_whole(bytes), params), 0u);
    auto stream = vorbis_open_stream(bytes);
    // An ASSERT that fails here leaves only this helper; the calling test goes on with its next
    // call.
    ASSERT_TRUE(stream.ok());
    {
        // mixer_submit takes a whole buffer, so the stream is added to the mixer directly, which
        // needs the lock. The block ends before mixing starts.
        MixerLock lock(*as_stream.mixer);
        ASSERT_NE(mixer_add_voice(lock.mixer(), voice_source_stream(std::move(*stream)), params), 0u);
    }
    std::vector<int16_t> a(1024), b(1024);
    for (int i = 0; i < buffers; ++i) {
        audio_mix_into(as_buffer, a);
        audio_mix_into(as_stream, b);
        ASSERT_EQ(a, b) << "buffer " << i;
    }
    EXPECT_EQ(as_buffer.mixer->mixer.voices.size(), as_stream.mixer->mixer.voices.size());
}

TEST(Mix, AStreamPlaysAsTheSameSoundDecodedWhole) {
    for (const char* name : {"sine_8k_mono.ogg", "pink_8k_stereo.ogg"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = seed_file(name);
        VoiceParams once;
        // A pitch of 1.3 puts read positions between source frames, so interpolation has to agree
        // where one decoded packet meets the next.
        once.pitch = 1.3f;
        expect_stream_plays_as_buffer(bytes, once, 40);
        // Short enough that frame 0 is still held at the wrap: the loop plays on.
        VoiceParams loop;
        loop.looping = true;
        expect_stream_plays_as_buffer(bytes, loop, 60);
    }
}

TEST(Mix, AStreamedLoopEndsOnceItsFrameZeroIsDropped) {
    ZARN_SKIP_WITHOUT_VORBIS_REFERENCE();
    SoundFolder folder;
    const auto ogg = folder.encode("long", 48000, 1, "synth 0.5 sine 440", 4);  // 24000 frames
    ASSERT_FALSE(ogg.empty());
    const std::vector<uint8_t> bytes = read_file_bytes(ogg);
    auto stream = vorbis_open_stream(bytes);
    ASSERT_TRUE(stream.ok());
    AudioMixState state{mixer_new(), {}};
    VoiceParams loop;
    loop.looping = true;
    {
        MixerLock lock(*state.mixer);
        ASSERT_NE(mixer_add_voice(lock.mixer(), voice_source_stream(std::move(*stream)), loop), 0u);
    }
    std::vector<int16_t> out(1024);
    size_t mixed = 0;
    // The limit of 200 ends the test should the voice go on looping; the count below then fails
    // instead of the test hanging.
    while (!state.mixer->mixer.voices.empty() && mixed < 200) {
        // Looked up again on every pass and before mixing, because audio_mix_into may remove the
        // voice and its source with it.
        const auto& source = std::get<std::unique_ptr<StreamSource>>(state.mixer->mixer.voices[0].source);
        // What is held stays bounded: the frames a little behind the read position and
        // what the last packet added ahead of it.
        EXPECT_LE(source->frames.size(), 8192u + 4u + 4096u);
        audio_mix_into(state, out);
        ++mixed;
    }
    // 24000 frames take 46.9 buffers; the wrap finds frame 0 gone and the voice ends.
    EXPECT_EQ(mixed, 47u);
}

TEST(Mix, RandomScriptsMatchTheFloat32ReferenceWithinOneStep) {
    ZARN_SKIP_ON_WINDOWS("starts python3 with numpy");
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string script = random_mixer_script(seed, 200);
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("zarn-mixer-script-" + std::to_string(seed) + ".txt");
        // The temporary stream closes at the end of this statement, so the whole script is on disk
        // before the reference reads it.
        std::ofstream(file) << script;
        // Takes python3 from the PATH, or /usr/bin/python3 when the first one cannot import numpy.
        // Errors are merged into the output, where the check for a missing numpy looks for them.
        const ReferenceRun run = reference_run("p=python3; $p -c 'import numpy' 2>/dev/null || p=/usr/bin/python3; $p '" +
                                               test_source_path("/tests/tools/mixer_reference.py") + "' < '" +
                                               file.string() + "' 2>&1");
        // Removed before any check, so that a failing or skipped run leaves no file behind.
        std::filesystem::remove(file);
        if (run.status != 0 && run.output.find("No module named 'numpy'") != std::string::npos)
            GTEST_SKIP() << "the reference needs numpy (Debian python3-numpy)";
        ASSERT_EQ(run.status, 0) << run.output;
        std::istringstream numbers(run.output);
        std::vector<int> reference;
        // Stops at the first word that is not a number, so stray text in the output shows up as a
        // difference in size below.
        for (int v; numbers >> v;) reference.push_back(v);
        std::vector<int16_t> ours;
        run_mixer_script(script, [&](const std::vector<int16_t>& mixed) { ours.insert(ours.end(), mixed.begin(), mixed.end()); });
        ASSERT_EQ(ours.size(), reference.size());
        ASSERT_EQ(ours.size(), 200u * 1024u);
        size_t off = 0, loud = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            if (std::abs(ours[i]) > 1000) ++loud;
            // Both values are compared as int, so even a difference of 65534 does not overflow.
            // off goes up only for samples more than one step apart; all of those are counted, but
            // just the first five are printed.
            if (std::abs(ours[i] - reference[i]) > 1 && off++ < 5)
                ADD_FAILURE() << "sample " << i << " (buffer " << i / 1024 << "): " << ours[i] << " against " << reference[i];
        }
        EXPECT_EQ(off, 0u);
        // Two silent outputs would agree as well, so more than a tenth of the 204800 samples must
        // be louder than 1000.
        EXPECT_GT(loud, ours.size() / 10) << "the script should be heard";
    }
}

}  // namespace
